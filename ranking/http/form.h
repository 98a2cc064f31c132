// What a request's query and body say: %XX escapes, the fields of a query
// or of a form-encoded body, and the parts of a multipart/form-data body (a
// file sent from the page's form).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/http/transport.h"

namespace potamop::ranking {

// Decodes %XX escapes (and '+' as a space when `plus_is_space`); a '%' not
// followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text, bool plus_is_space);
// The fields of a query or of a form-encoded body, decoded, in order.
HttpHeaders ParseForm(std::string_view text);

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::optional<std::string> filename;  // for a file
  std::string content;
};
// The parts of a multipart/form-data body with the boundary its Content-Type
// names; nothing when it is not such a body or is malformed. At most
// `max_parts` parts.
std::optional<std::vector<FormPart>> ParseMultipart(std::string_view content_type, std::string_view body,
                                                    std::size_t max_parts = 16);

}  // namespace potamop::ranking
