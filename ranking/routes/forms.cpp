// Submissions as they arrive: a typed score and a game record through the
// API (form-encoded, JSON or bytes) and through the page's two forms.
#include <nlohmann/json.hpp>

#include <memory>
#include <set>

#include "ranking/board/added.h"
#include "ranking/board/clock.h"
#include "ranking/http/client_address.h"
#include "ranking/http/form.h"
#include "ranking/metrics/metrics.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"

namespace potamop::ranking {

namespace {

// A JSON value as the text a form would have sent: strings as they are,
// whole numbers in decimal; anything else becomes text no check accepts.
std::string AsText(const nlohmann::json& v, bool numbers) {
  if (v.is_string()) return v.get<std::string>();
  if (numbers && v.is_number_integer())
    return v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                  : std::to_string(v.get<std::int64_t>());
  return std::string();
}

// A form's answer: to the board on success (so reloading does not send it
// again), else the page with the reason.
HttpResponse FormAnswer(const Site& site, const Asked& asked, Lang lang, const Outcome& out,
                        const std::string* typed_name, const std::string* record_name) {
  if (out.taken()) {
    // To the board of its kind: a typed score has its place among typed scores.
    return HttpResponse{
        303,
        {{"Location", site.config.base + "/?added=" + AddedToken(site.store.LinkKey(), out.id, NowMicros()) +
                          (out.verified ? "" : "&kind=typed") + "&lang=" + std::string(TextsOf(lang).code) +
                          "#added"}},
        ""};
  }
  HttpResponse res = BoardAnswer(site, asked, lang, false, &out, typed_name, record_name);
  metrics::CountRefusal(RefusalName(*out.refusal));
  if (const int wait = RetryAfter(*out.refusal))
    res.headers.emplace_back("Retry-After", std::to_string(wait));
  return res;
}

// A typed score refused before its fields could be read, counted with the
// submissions.
HttpResponse Unread(Refusal refusal) {
  metrics::CountSubmission(metrics::SubmissionKind::kTyped, RefusalName(refusal));
  return RefusalJson(refusal);
}

// A form's page is in the language the page's form says in a field of its
// own, else in the request's.
RefusalForm FormRefusals(const HttpRequest& req, const std::string* code) {
  Lang lang = FallbackLang(req);
  if (code != nullptr) LangFromCode(*code, lang);
  return RefusalForm{true, lang, false};
}

}  // namespace

Plan ScoresApi(Site& site, Asked& asked) {
  return Plan{
      std::nullopt, RefusalForm{}, [&site, &asked](const Respond& respond) {
        const HttpRequest& req = asked.req;
        std::string name, score, pass;
        TypedFields fields;
        HttpHeaders form;
        if (IsJson(req)) {
          // A plain (sorted) object: its cost grows with its size times the
          // logarithm of its keys, never with their square. A key given
          // twice is a field given twice, as in a form.
          std::set<std::string> keys;
          bool twice = false;
          const auto note_key = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed.is_string())
              twice = !keys.insert(parsed.get<std::string>()).second || twice;
            return true;
          };
          const nlohmann::json j = nlohmann::json::parse(req.body, note_key, false);
          if (j.is_discarded() || !j.is_object()) return respond(Unread(Refusal::kNotJsonObject));
          fields.repeated = twice;
          const auto field = [&](const char* key, bool numbers, std::string& text) -> const std::string* {
            const auto it = j.find(key);
            if (it == j.end()) return nullptr;
            text = AsText(*it, numbers);
            return &text;
          };
          fields.name = field("name", false, name);
          fields.score = field("score", true, score);
          fields.pass = field("pass", true, pass);
        } else {
          const std::string* type = req.Header("content-type");
          if (type == nullptr || !type->starts_with("application/x-www-form-urlencoded"))
            return respond(Unread(Refusal::kNotFormOrJson));
          form = ParseForm(req.body);
          fields = TypedFieldsOf(form);
        }
        respond(OutcomeJson(site.submissions.Typed(ClientOf(req), fields)));
      }};
}

Plan RecordsApi(Site& site, Asked& asked) {
  return Plan{std::nullopt, RefusalForm{}, [&site, &asked](const Respond& respond) {
                bool repeated = false;
                const std::string* name = OneField(asked.query, "name", repeated);
                // A program that sends a player's records (potamop-send) shows the
                // refusal as it comes: in Japanese when Accept-Language asks for it,
                // else in English as every JSON answer.
                const bool japanese = asked.req.Header("accept-language") != nullptr &&
                                      AcceptedLang(asked.req) == Lang::kJapanese;
                site.submissions.Record(
                    ClientOf(asked.req), name, repeated, std::move(asked.req.body),
                    [japanese, respond](const Outcome& out) { respond(OutcomeJson(out, japanese)); });
              }};
}

Plan ScoreForm(Site& site, Asked& asked) {
  auto form = std::make_shared<HttpHeaders>(ParseForm(asked.req.body));
  bool repeated = false;
  const RefusalForm refusals = FormRefusals(asked.req, OneField(*form, "lang", repeated));
  return Plan{std::nullopt, refusals, [&site, &asked, form, lang = refusals.lang](const Respond& respond) {
                const TypedFields fields = TypedFieldsOf(*form);
                const Outcome out = site.submissions.Typed(ClientOf(asked.req), fields);
                respond(FormAnswer(site, asked, lang, out, fields.name, nullptr));
              }};
}

Plan RecordForm(Site& site, Asked& asked) {
  const std::string* type = asked.req.Header("content-type");
  const auto parts = ParseMultipart(type != nullptr ? *type : std::string(), asked.req.body);
  const FormPart* name = nullptr;
  const FormPart* record = nullptr;
  const FormPart* lang_part = nullptr;
  bool repeated = false;
  if (parts) {
    for (const FormPart& part : *parts) {
      if (part.name == "lang") lang_part = &part;
      const FormPart** slot = part.name == "name" ? &name : part.name == "record" ? &record : nullptr;
      if (slot == nullptr) continue;
      if (*slot != nullptr) repeated = true;
      *slot = &part;
    }
  }
  // The name goes back to the form after a refusal.
  auto shown = name != nullptr ? std::make_shared<std::string>(name->content) : nullptr;
  const bool has_record =
      record != nullptr && (!record->content.empty() || (record->filename && !record->filename->empty()));
  const RefusalForm refusals = FormRefusals(asked.req, lang_part != nullptr ? &lang_part->content : nullptr);
  const Lang lang = refusals.lang;
  if (!has_record)
    return Plan{
        std::nullopt, refusals, [&site, &asked, shown, lang](const Respond& respond) {
          metrics::CountSubmission(metrics::SubmissionKind::kRecord, RefusalName(Refusal::kNoRecord));
          respond(FormAnswer(site, asked, lang, Outcome::Refused(Refusal::kNoRecord), nullptr, shown.get()));
        }};
  auto bytes = std::make_shared<std::string>(record->content);
  asked.req.body.clear();
  return Plan{
      std::nullopt, refusals, [&site, &asked, shown, bytes, repeated, refusals](const Respond& respond) {
        // The proof answers later, on a worker: the request goes with it.
        auto kept = std::make_shared<Asked>(std::move(asked));
        site.submissions.Record(
            ClientOf(kept->req), shown.get(), repeated, std::move(*bytes),
            [&site, kept, shown, refusals, respond](const Outcome& out) {
              Guard(site, kept->req, refusals, respond,
                    [&] { respond(FormAnswer(site, *kept, refusals.lang, out, nullptr, shown.get())); });
            });
      }};
}

}  // namespace potamop::ranking
