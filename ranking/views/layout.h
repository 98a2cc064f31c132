// What the pages share: their head and header, the search box and footer,
// a board's row, a time as the pages show it, a proven or typed badge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ranking/views/page.h"

namespace potamop::ranking {

// A piece of a text table as a string, to join with others.
std::string S(std::string_view v);

// A time as the pages show it, with its UTC instant for machines.
std::string TimeElement(std::int64_t micros);
std::string Badge(bool proven, const Texts& t);
// <!DOCTYPE> to the end of <head>: title, icon, style, the other forms of
// the page.
void Open(std::string& html, const PageFrame& f, const std::string& title, const std::string& head_extra);
// </head> to the site's name and the language switch (and a way back to
// the board when `back`).
void Header(std::string& html, const PageFrame& f, bool back);
// The search box for names, the page's other forms, and the end.
void Footer(std::string& html, const PageFrame& f, bool footer_note);
// The links to a list's first and next pages, where there are any.
void AppendPageLinks(std::string& html, const std::string& first_href, const std::string& next_href,
                     const Texts& t);
// One board row, kept short: a board of 100 long names stays small.
void AppendRow(std::string& html, const std::string& base, std::int64_t place, const Entry& e, bool highlight,
               const Texts& t);

}  // namespace potamop::ranking
