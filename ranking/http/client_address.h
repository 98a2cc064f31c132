// The key the per-client limits count a peer by. One machine on IPv6 usually
// holds a whole /64 and can pick a fresh address in it for every request, so
// an IPv6 peer counts as its /64; an IPv4 peer (also one seen through an
// IPv4-mapped IPv6 socket) counts as its own address.
#pragma once

#include <string>
#include <string_view>

namespace potamop::ranking {

// `address` as text: "192.0.2.7", "2001:DB8::1", "[2001:db8::1]",
// "fe80::1%eth0", "::ffff:192.0.2.7", ... Returns the IPv4 address printed
// canonically, or the IPv6 /64 printed canonically ("2001:db8:0:1::/64").
// Text that is no address comes back clipped to 64 bytes, so a made-up
// forwarded-for value is still one client of its own and a long one cannot
// grow the limit's table by much.
std::string ClientKey(std::string_view address);

}  // namespace potamop::ranking
