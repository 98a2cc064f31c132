// One request to the ranking over libcurl, bounded in every way: 10 s to
// connect, 60 s in all, at most 64 KiB of answer kept, no redirect followed,
// http and https only, and TLS checked as libcurl checks it by default (the
// peer's certificate against the system's authorities and the host's name
// against it), which nothing here turns off.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace potamop::send {

inline constexpr long kConnectSeconds = 10;
inline constexpr long kTotalSeconds = 60;
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// What the server answered.
struct Answer {
  long status = 0;
  std::string body;         // its first kMaxAnswerBytes at most
  bool cut = false;         // the body was longer and was cut there
  std::string retry_after;  // the Retry-After header, when given
  std::string location;     // where a redirect points, when it is one
};

// One connection to the ranking, kept from one record to the next.
class Poster {
 public:
  Poster();
  ~Poster();
  Poster(const Poster&) = delete;
  Poster& operator=(const Poster&) = delete;

  // POSTs `body` to `url` with Accept-Language `language`: the answer, or
  // why none came (the host not found or not reached, TLS refused, time
  // out), in libcurl's words.
  base::Result<Answer> Post(const std::string& url, std::string_view body, std::string_view language);

 private:
  void* curl_;  // CURL*
};

}  // namespace potamop::send
