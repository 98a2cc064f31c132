/*
 * Sends one record as an HTTP POST over a libcurl handle kept between calls, and gathers the
 * status, body, retry time and redirect target into an Answer. Post sets the handle up anew each
 * time; while the transfer runs libcurl hands the body to Keep in chunks, and the rest is read
 * from the handle afterwards. An HTTP refusal is still an Answer: only a failed transfer gives an
 * error.
 */
#include "send/post.h"

#include <curl/curl.h>

#include <cstring>

namespace potamop::send {

namespace {

struct Sink {
  Answer* answer;
};

// A chunk that would pass the limit is dropped whole: with 60000 bytes held and 6000 coming, only
// 5536 are free, so the body stays at 60000. It never outgrows the limit, so the subtraction
// cannot wrap.
std::size_t Keep(char* data, std::size_t size, std::size_t count, void* user) {
  Answer& answer = *static_cast<Sink*>(user)->answer;
  const std::size_t n = size * count;
  if (n > kMaxAnswerBytes - answer.body.size()) {
    answer.cut = true;
    return 0;  // anything but n ends the transfer
  }
  answer.body.append(data, n);
  return n;
}

}  // namespace

Poster::Poster() : curl_(curl_easy_init()) {}

Poster::~Poster() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

base::Result<Answer> Poster::Post(const std::string& url, std::string_view body, std::string_view language) {
  CURL* curl = static_cast<CURL*>(curl_);
  if (curl == nullptr) return base::Fail("libcurl could not start");
  curl_easy_reset(curl);  // keeps the connection for the next record
  Answer answer;
  Sink sink{&answer};
  char error[CURL_ERROR_SIZE] = {};
  const std::string accept_language = "Accept-Language: " + std::string(language);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  headers = curl_slist_append(headers, "Accept: application/json");
  headers = curl_slist_append(headers, accept_language.c_str());
  headers = curl_slist_append(headers, "Expect:");  // the body at once, no 100-continue round
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalSeconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "potamop-send/" POTAMOP_VERSION);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy these bytes, so `body` must live until the transfer is over. The size is
  // given because a record may hold zero bytes.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode done = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  // A body cut by Keep ends as a write error, but its status has come by then, so it still counts
  // as an answer.
  if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && answer.cut && answer.status != 0)) {
    return base::Fail(error[0] != '\0' ? error : curl_easy_strerror(done));
  }
  curl_header* header = nullptr;
  if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
    answer.retry_after = header->value;
  }
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    answer.location = location;
  }
  return answer;
}

}  // namespace potamop::send
