/*
 * Builds the HttpResponses the routes share. Status, wording and waiting time are looked up from
 * the Refusal value, so a route only names the refusal. Refused picks RefusalJson or RefusalPage
 * by the route's form and leaves the counting to them; a caller that counted as well would count
 * twice.
 */
#include "ranking/routes/answers.h"

#include "ranking/metrics/metrics.h"
#include "ranking/routes/links.h"
#include "ranking/views/json.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

HttpResponse JsonAnswer(int status, std::string body) {
  return HttpResponse{status, {{"Content-Type", kJsonType}}, std::move(body)};
}

// Every refusal answered is counted once, where its answer is made: as
// JSON, as a page, or as a submission's outcome.
HttpResponse RefusalJson(Refusal refusal) {
  metrics::CountRefusal(RefusalName(refusal));
  HttpResponse res = JsonAnswer(RowOf(refusal).status, ErrorJson(EnglishText(refusal)));
  // A wait of 0 ends the condition as false, and the refusal goes out without the header.
  if (const int wait = RetryAfter(refusal)) res.headers.emplace_back("Retry-After", std::to_string(wait));
  return res;
}

HttpResponse OutcomeJson(const Outcome& out, bool japanese) {
  HttpResponse res = JsonAnswer(out.Status(), out.Json(japanese));
  if (out.refusal) {
    metrics::CountRefusal(RefusalName(*out.refusal));
    if (const int wait = RetryAfter(*out.refusal))
      res.headers.emplace_back("Retry-After", std::to_string(wait));
  }
  return res;
}

HttpResponse MessagePage(int status, const std::string& message, const PageFrame& frame) {
  return HttpResponse{status, {{"Content-Type", kHtmlType}}, RenderMessagePage(frame, message)};
}

HttpResponse RefusalPage(Refusal refusal, const std::string& base, Lang lang) {
  metrics::CountRefusal(RefusalName(refusal));
  HttpResponse res = MessagePage(RowOf(refusal).status, RefusalText(refusal, lang), PlainFrame(base, lang));
  if (const int wait = RetryAfter(refusal)) res.headers.emplace_back("Retry-After", std::to_string(wait));
  return res;
}

HttpResponse BytesAnswer(std::string bytes, const char* type) {
  // 86400 seconds are one day, and public lets shared caches keep the bytes too.
  return HttpResponse{
      200, {{"Content-Type", type}, {"Cache-Control", "public, max-age=86400"}}, std::move(bytes)};
}

HttpResponse Refused(const RefusalForm& form, const std::string& base, const HttpRequest& req,
                     Refusal refusal) {
  // JSON leaves here, before Tagged, so down_varies matters to pages alone.
  if (!form.page) return RefusalJson(refusal);
  HttpResponse res = RefusalPage(refusal, base, form.lang);
  if (refusal == Refusal::kStoreDown && !form.down_varies) return res;
  return Tagged(req, std::move(res));
}

}  // namespace potamop::ranking
