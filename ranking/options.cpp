/*
 * Turns the command line into an Options value or a one-line reason for refusing it. ParseOptions
 * walks the arguments once, separates each option from its value and hands the value to one of the
 * helpers before it. Those return false on bad text and write their outputs only after the whole
 * text has passed, so a refused value leaves no half-set field. Values are judged by their form
 * alone: nothing is opened, resolved or connected to here.
 */
#include "ranking/options.h"

#include <cctype>
#include <string_view>

namespace potamop::ranking {

namespace {

// HOST:PORT or [V6HOST]:PORT, the port 0 to 65535.
bool ParseHostPort(const std::string& text, std::string& host_out, int& port_out) {
  std::string host;
  std::string port;
  // The brackets keep the address's own colons apart from the one before the port: "[::1]:8080"
  // gives the host "::1", without brackets, and the port "8080".
  if (text.starts_with("[")) {  // [::1]:8080
    const auto close = text.find("]:");
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // Without brackets exactly one colon may stand in the text, so a bare "::1:8080" is refused
    // instead of being split at a guess.
    if (colon == std::string::npos || text.find(':') != colon) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // At most five digits keep the sum below within 99999, so the int cannot overflow before the
  // range check.
  if (host.empty() || port.empty() || port.size() > 5) return false;
  int value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  host_out = host;
  port_out = value;
  return true;
}

// A path of plain segments: letters, digits and . _ ~ -, no empty, "." or
// ".." segment. "/" stands for the root.
bool ParseBase(std::string text, Options& o) {
  if (!text.starts_with("/")) return false;
  while (text.size() > 1 && text.ends_with("/")) text.pop_back();
  // Slashes at the end are gone by now, so "/" and "//" both arrive here as the root. It is kept
  // as "" because the pages append paths such as "/games/" to the base.
  if (text == "/") {
    o.base.clear();
    return true;
  }
  // For "/a/b" the segments are "a" (1 to 2) and "b" (3 to 4); the last end is the text's size,
  // which puts start past it and ends the loop. "/a//b" yields an empty segment and fails.
  std::size_t start = 1;
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string segment = text.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (const char c : segment) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '_' || c == '~' || c == '-';
      if (!plain) return false;
    }
    start = end + 1;
  }
  o.base = text;
  return true;
}

// http:// or https://, then a host name, an IPv4 address or a bracketed
// IPv6 address, then perhaps a port; no user, path, query or fragment (a
// single '/' at the end is let go).
bool ParseOrigin(std::string text, Options& o) {
  if (text.ends_with("/")) text.pop_back();
  std::string_view rest = text;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  std::string_view host = rest, port;
  if (rest.starts_with("[")) {
    const auto close = rest.find(']');
    if (close == std::string_view::npos || close < 3) return false;
    host = rest.substr(0, close + 1);
    for (const char c : host.substr(1, host.size() - 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    rest.remove_prefix(close + 1);
    if (!rest.empty() && !rest.starts_with(":")) return false;
    port = rest.empty() ? rest : rest.substr(1);
    if (!rest.empty() && port.empty()) return false;
  } else {
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty() || host.size() > 253 || host.starts_with(".") || host.starts_with("-")) return false;
    for (const char c : host) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    }
  }
  if (port.size() > 5) return false;
  int value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The port may be left out, but one that is written must be 1 to 65535: unlike --listen, where 0
  // asks for any free port, an origin ends up in links.
  if (!port.empty() && (value < 1 || value > 65535)) return false;
  o.origin = text;
  return true;
}

}  // namespace

base::Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Cuts at the first '=' only, so a database URL given as --db=URL keeps any '=' of its own.
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name != "--listen" && name != "--db" && name != "--base" && name != "--origin" &&
        name != "--metrics") {
      return base::Fail("unknown option " + name);
    }
    if (!value) {
      if (i + 1 == args.size()) {
        return base::Fail(name + " needs a value");
      }
      // The next argument is taken as the value whatever it looks like, and the increment keeps
      // the loop from reading it as an option. An option given twice keeps its last value.
      value = args[++i];
    }
    if (name == "--listen" && !ParseHostPort(*value, o.host, o.port)) {
      return base::Fail("--listen wants HOST:PORT (port 0 to 65535), not '" + *value + "'");
    }
    if (name == "--metrics" && !ParseHostPort(*value, o.metrics_host, o.metrics_port)) {
      return base::Fail("--metrics wants HOST:PORT (port 0 to 65535), not '" + *value + "'");
    }
    if (name == "--base" && !ParseBase(*value, o)) {
      return base::Fail("--base wants a path like /ranking (letters, digits, . _ ~ -), not '" + *value + "'");
    }
    if (name == "--origin" && !ParseOrigin(*value, o)) {
      return base::Fail("--origin wants http(s)://HOST[:PORT] with no path, not '" + *value + "'");
    }
    if (name == "--db") {
      if (value->empty()) {
        return base::Fail("--db needs sqlite:FILE or a postgresql:// URL");
      }
      o.db = *value;
    }
  }
  return o;
}

}  // namespace potamop::ranking
