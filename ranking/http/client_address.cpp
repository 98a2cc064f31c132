/*
 * Turns the text of an address into the key a client is counted under. ClientOf chooses the text,
 * either the socket's peer or the last forwarded item, and hands it to ClientKey, which strips
 * what surrounds the address, parses it with inet_pton and prints it back, so that different
 * spellings of one address give one key. No state is kept, and text that fails to parse still
 * yields a key rather than an error.
 */
#include "ranking/http/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace potamop::ranking {

namespace {

constexpr std::size_t kMaxKeyBytes = 64;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string PrintV4(const void* bytes) {
  std::array<char, INET_ADDRSTRLEN> text{};
  if (inet_ntop(AF_INET, bytes, text.data(), text.size()) == nullptr) return {};
  return text.data();
}

}  // namespace

std::string ClientKey(std::string_view address) {
  // The fallback key is cut from the address as it came in, spaces and brackets included, not from
  // the trimmed text.
  const auto clipped = [address] { return std::string(address.substr(0, kMaxKeyBytes)); };
  std::string_view text = Trimmed(address);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // A zone ("%eth0") names the interface, not the peer.
  if (const auto zone = text.find('%');
      zone != std::string_view::npos && text.find(':') != std::string_view::npos) {
    text = text.substr(0, zone);
  }
  // Longer than any spelling of an address (with leading zeros and a dotted
  // tail) is no address; this also keeps the copy below in its buffer.
  std::array<char, INET6_ADDRSTRLEN + 8> buffer{};
  if (text.empty() || text.size() >= buffer.size()) return clipped();
  std::copy(text.begin(), text.end(), buffer.begin());

  in_addr v4{};
  if (inet_pton(AF_INET, buffer.data(), &v4) == 1) return PrintV4(&v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, buffer.data(), &v6) != 1) return clipped();
  // Bytes 12 to 15 of a mapped address hold the IPv4 one, so the client gets the same key as over
  // plain IPv4.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return PrintV4(&v6.s6_addr[12]);
  std::memset(&v6.s6_addr[8], 0, 8);
  std::array<char, INET6_ADDRSTRLEN> prefix{};
  if (inet_ntop(AF_INET6, &v6, prefix.data(), prefix.size()) == nullptr) return clipped();
  return std::string(prefix.data()) + "/64";
}

namespace {

bool IsLoopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

}  // namespace

std::string ClientOf(const HttpRequest& req) {
  if (IsLoopback(req.peer)) {
    if (const std::string* header = req.Header("x-forwarded-for")) {
      std::string_view forwarded = *header;
      const auto comma = forwarded.rfind(',');
      if (comma != std::string_view::npos) forwarded.remove_prefix(comma + 1);
      const auto first = forwarded.find_first_not_of(" \t");
      const auto last = forwarded.find_last_not_of(" \t");
      // A last item that is empty or blank names nobody, so the request is then counted against
      // the peer itself.
      if (first != std::string_view::npos) return ClientKey(forwarded.substr(first, last - first + 1));
    }
  }
  return ClientKey(req.peer);
}

}  // namespace potamop::ranking
