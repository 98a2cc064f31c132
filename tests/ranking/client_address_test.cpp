// The per-client limits' key: every spelling of one IPv6 address, and every
// address of one /64, is one client; IPv4 (also mapped) is its own address;
// anything else is its own text, clipped.
#include "ranking/http/client_address.h"

#include <gtest/gtest.h>

#include <string>

namespace potamop::ranking {
namespace {

TEST(ClientKeyTest, KeysOfAddresses) {
  const std::string long_text(100, 'x');
  const struct {
    std::string address;
    std::string key;
  } cases[] = {
      // One IPv6 address six ways.
      {"2001:db8::1", "2001:db8::/64"},
      {"2001:DB8::1", "2001:db8::/64"},
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::/64"},
      {"2001:db8:0:0:0:0:0:1", "2001:db8::/64"},
      {"[2001:db8::1]", "2001:db8::/64"},
      {"2001:db8::1%eth0", "2001:db8::/64"},
      {"[2001:db8::1%eth0]", "2001:db8::/64"},
      {"2001:db8::1%" + long_text, "2001:db8::/64"},
      // Another address in the same /64.
      {"2001:db8::ffff:ffff:ffff:ffff", "2001:db8::/64"},
      {"2001:db8::c0a8:1", "2001:db8::/64"},
      // Neighbouring /64s are other clients.
      {"2001:db8:0:1::1", "2001:db8:0:1::/64"},
      {"2001:db8:0:1:a:b:c:d", "2001:db8:0:1::/64"},
      {"2001:db8:1::1", "2001:db8:1::/64"},
      {"fe80::1%eth0", "fe80::/64"},
      {"::1", "::/64"},
      // IPv4, also as an IPv4-mapped IPv6 address.
      {"192.0.2.7", "192.0.2.7"},
      {" 192.0.2.7 ", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"::FFFF:c000:0207", "192.0.2.7"},
      {"[::ffff:192.0.2.7]", "192.0.2.7"},
      {"::ffff:192.0.2.8", "192.0.2.8"},
      // No address: the text itself, at most 64 bytes.
      {"", ""},
      {"unknown", "unknown"},
      {"192.0.2", "192.0.2"},
      {"192.0.2.7%eth0", "192.0.2.7%eth0"},
      {"2001:db8::1::2", "2001:db8::1::2"},
      {"[2001:db8::1", "[2001:db8::1"},
      {"2001:db8::1]", "2001:db8::1]"},
      {"192.0.2.7, 198.51.100.1", "192.0.2.7, 198.51.100.1"},
      {long_text, long_text.substr(0, 64)},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientKey(c.address), c.key) << "address: \"" << c.address << '"';
}

}  // namespace
}  // namespace potamop::ranking
