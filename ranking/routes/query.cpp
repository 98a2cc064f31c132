/*
 * Turns a request's decoded fields and headers into typed values, keeping a missing parameter
 * apart from a bad one. The parameter readers go through OneField: a missing field gives the
 * default, a repeated or unknown one an empty optional, which the handlers refuse as a bad query.
 * CursorOf reports a bad value through a flag instead, since its empty optional already means the
 * first page.
 */
#include "ranking/routes/query.h"

#include <algorithm>
#include <cctype>

#include "ranking/http/form.h"

namespace potamop::ranking {

// Returns a pointer into `fields`, to the last match: a=1&a=2 gives "2" with `repeated` set. The
// flag is never cleared here, so callers start it at false.
const std::string* OneField(const HttpHeaders& fields, std::string_view key, bool& repeated) {
  const std::string* found = nullptr;
  for (const auto& [name, value] : fields) {
    if (name != key) continue;
    if (found != nullptr) repeated = true;
    found = &value;
  }
  return found;
}

TypedFields TypedFieldsOf(const HttpHeaders& form) {
  TypedFields fields;
  // One flag serves all three lookups, so a repeat of any field marks the whole form.
  fields.name = OneField(form, "name", fields.repeated);
  fields.score = OneField(form, "score", fields.repeated);
  fields.pass = OneField(form, "pass", fields.repeated);
  return fields;
}

bool IsJson(const HttpRequest& req) {
  const std::string* type = req.Header("content-type");
  if (type == nullptr) return false;
  std::string lower = type->substr(0, type->find(';'));
  // The unsigned char parameter matters: std::tolower is undefined for negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // On an all-blank type, npos + 1 wraps to 0 and everything is erased.
  lower.erase(lower.find_last_not_of(" \t") + 1);
  return lower == "application/json";
}

Lang AcceptedLang(const HttpRequest& req) {
  // Headers of one name given more than once are one list (RFC 9110, 5.3),
  // read within the bounds of one.
  std::string list;
  bool any = false;
  for (const auto& [name, value] : req.headers) {
    // Matches lower-case header names only.
    if (name != "accept-language") continue;
    if (any) list += ", ";
    list += value;
    any = true;
  }
  return any ? LangFromAcceptLanguage(list) : Lang::kJapanese;
}

std::optional<Lang> PageLang(const HttpRequest& req, const HttpHeaders& query) {
  bool repeated = false;
  if (const std::string* code = OneField(query, "lang", repeated)) {
    Lang lang;
    if (repeated || !LangFromCode(*code, lang)) return std::nullopt;
    return lang;
  }
  return AcceptedLang(req);
}

Lang FallbackLang(const HttpRequest& req) {
  // Parses the raw query itself, as ErrorAnswer has only the request head. With lang=fr, PageLang
  // is empty and Accept-Language decides.
  return PageLang(req, ParseForm(req.query)).value_or(AcceptedLang(req));
}

std::optional<Period> PeriodOf(const HttpHeaders& query) {
  bool repeated = false;
  const std::string* text = OneField(query, "period", repeated);
  if (text == nullptr) return Period::kAll;
  if (repeated) return std::nullopt;
  return ParsePeriod(*text);
}

std::optional<Kind> BoardKindOf(const HttpHeaders& query) {
  bool repeated = false;
  const std::string* text = OneField(query, "kind", repeated);
  if (text == nullptr) return Kind::kProven;
  if (repeated) return std::nullopt;
  return ParseKind(*text);
}

std::optional<PageCursor> CursorOf(const HttpHeaders& query, bool& bad) {
  bool repeated = false;
  const std::string* text = OneField(query, "after", repeated);
  if (text == nullptr) return std::nullopt;
  auto cursor = repeated ? std::nullopt : DecodeCursor(*text);
  // Written only when `after` is present, so the caller must initialise it.
  bad = !cursor;
  return cursor;
}

std::optional<bool> WantsJson(const HttpHeaders& query) {
  bool repeated = false;
  const std::string* format = OneField(query, "format", repeated);
  if (format == nullptr) return false;
  if (repeated) return std::nullopt;
  if (*format == "json") return true;
  if (*format == "html") return false;
  return std::nullopt;
}

}  // namespace potamop::ranking
