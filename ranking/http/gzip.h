// The gzip content-coding: answers made smaller once and sent to every
// client that takes them so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ranking/http/transport.h"

namespace potamop::ranking {

// `bytes` as one gzip member.
std::string Gzip(std::string_view bytes);
// What Gzip made, as it was; nullopt for anything else or past `most` bytes.
std::optional<std::string> Gunzip(std::string_view gzipped, std::size_t most);

// Whether the request's Accept-Encoding takes gzip (named, or "*", with a
// q-value above 0).
bool AcceptsGzip(const HttpRequest& req);

}  // namespace potamop::ranking
