// The answers every route gives in the same way: JSON, a refusal as JSON or
// as a page in the reader's language, a submission's outcome, a file.
#pragma once

#include <string>

#include "ranking/http/transport.h"
#include "ranking/submissions/refusals.h"
#include "ranking/submissions/submissions.h"
#include "ranking/views/page.h"
#include "ranking/views/texts.h"

namespace potamop::ranking {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";
inline constexpr const char* kHtmlType = "text/html; charset=utf-8";
inline constexpr const char* kAtomType = "application/atom+xml; charset=utf-8";

HttpResponse JsonAnswer(int status, std::string body);
// {"error":…} with the refusal's status (and Retry-After when it has one).
HttpResponse RefusalJson(Refusal refusal);
// What a submission came to, as the API answers it: in English, or in
// Japanese when `japanese`.
HttpResponse OutcomeJson(const Outcome& out, bool japanese = false);
// A page of one message, for when the board cannot be shown with it.
HttpResponse MessagePage(int status, const std::string& message, const PageFrame& frame);
// A refusal as a page of its message (and Retry-After when it has one).
HttpResponse RefusalPage(Refusal refusal, const std::string& base, Lang lang);
// A file that goes to the browser as a download or to the viewer's script:
// a record, its unpacked form and its still never change once entered.
HttpResponse BytesAnswer(std::string bytes, const char* type);

// How a route words the refusals that come after it understood the request
// (too many page views, the board down): as JSON, or as a page in `lang`.
// A page's refusals say Vary: Accept-Language as its pages do; the
// board-down page of the feeds and the players' pages has always gone out
// without it.
struct RefusalForm {
  bool page = false;
  Lang lang = Lang::kJapanese;
  bool down_varies = true;
};
HttpResponse Refused(const RefusalForm& form, const std::string& base, const HttpRequest& req,
                     Refusal refusal);

}  // namespace potamop::ranking
