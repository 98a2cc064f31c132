// Who a request comes from, as the per-client limits count it. One machine
// on IPv6 usually holds a whole /64 and can pick a fresh address in it for
// every request, so an IPv6 peer counts as its /64; an IPv4 peer (also one
// seen through an IPv4-mapped IPv6 socket) as its own address; behind a
// proxy on this machine, the address the proxy forwards for.
#pragma once

#include <string>
#include <string_view>

#include "ranking/http/transport.h"

namespace potamop::ranking {

// `address` as text: "192.0.2.7", "2001:DB8::1", "[2001:db8::1]",
// "fe80::1%eth0", "::ffff:192.0.2.7", ... Returns the IPv4 address printed
// canonically, or the IPv6 /64 printed canonically ("2001:db8:0:1::/64").
// Text that is no address comes back clipped to 64 bytes, so a made-up
// forwarded-for value is still one client of its own and a long one cannot
// grow the limit's table by much.
std::string ClientKey(std::string_view address);

// The client a request is counted against (ClientKey of it): the peer's
// address, or behind a proxy on the same machine (a loopback peer) the last
// address it put in X-Forwarded-For.
std::string ClientOf(const HttpRequest& req);

}  // namespace potamop::ranking
