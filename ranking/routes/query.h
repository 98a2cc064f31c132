// Reading what a request asks for: its query's parameters (each expected
// once), its language, its body's kind, and a typed score's fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ranking/board/periods.h"
#include "ranking/board/store.h"
#include "ranking/http/transport.h"
#include "ranking/submissions/submissions.h"
#include "ranking/views/texts.h"

namespace potamop::ranking {

// The one value of a field: nullptr when missing; `repeated` set when it
// came more than once.
const std::string* OneField(const HttpHeaders& fields, std::string_view key, bool& repeated);

// A typed score's fields in a form; they point into `form`.
TypedFields TypedFieldsOf(const HttpHeaders& form);

// A body that says it is JSON (Content-Type application/json, any case,
// any parameters).
bool IsJson(const HttpRequest& req);

// What Accept-Language asks for, else Japanese.
Lang AcceptedLang(const HttpRequest& req);

// The language a page is in: ?lang= (ja or en, once), else what
// Accept-Language asks for, else Japanese. nullopt for a ?lang= of anything
// else.
std::optional<Lang> PageLang(const HttpRequest& req, const HttpHeaders& query);

// The language of a page that refuses the request itself.
Lang FallbackLang(const HttpRequest& req);

// ?period=: all time when missing; nullopt for anything but day, week or
// all, or for more than one.
std::optional<Period> PeriodOf(const HttpHeaders& query);

// ?kind=: proven entries when missing; nullopt for anything but proven or
// typed, or for more than one.
std::optional<Kind> BoardKindOf(const HttpHeaders& query);

// ?after=: the first page when missing; `bad` set for a cursor this server
// did not make, or for more than one.
std::optional<PageCursor> CursorOf(const HttpHeaders& query, bool& bad);

// ?format=: the page (none, or "html") or its JSON form; nullopt for
// anything else.
std::optional<bool> WantsJson(const HttpHeaders& query);

}  // namespace potamop::ranking
