/*
 * Builds the addresses a page carries and the caching headers it goes out with. Frame makes its
 * language and JSON links through WithParam, which copies the known, short parameters of the query
 * and appends the one being changed; PlainFrame needs no query. Tagged comes last, on a finished
 * answer, since its tag is a hash of the body: a body changed afterwards would no longer match it.
 * Nothing here keeps state between calls.
 */
#include "ranking/routes/links.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace potamop::ranking {

namespace {

// The parameters the pages read, each at most as long as the longest any
// page takes. Anything else an address carries is left out of the links made
// from it, so that a long address cannot make every link of the page long.
constexpr std::size_t kLongestParam = 128;

bool IsPageParam(std::string_view name, std::string_view value) {
  if (value.size() > kLongestParam) return false;
  for (const std::string_view known :
       {"period", "after", "added", "lang", "format", "kind", "prefix", "name", "proven"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

// The changed parameter goes last, whatever its old place: /?period=day&x=1&lang=en with `lang`
// set to ja becomes /?period=day&lang=ja. Of the new pair only `value` is escaped, and neither
// part is held to the known names or the length limit.
std::string WithParam(const std::string& path, const HttpHeaders& query, std::string_view key,
                      std::string_view value) {
  std::string out = path;
  char joint = '?';
  std::vector<std::string_view> kept;
  for (const auto& [name, v] : query) {
    // The first of a name only: a page refuses or ignores the rest.
    if (name == key || !IsPageParam(name, v) || std::find(kept.begin(), kept.end(), name) != kept.end())
      continue;
    kept.push_back(name);
    out += joint + EscapeUrl(name) + "=" + EscapeUrl(v);
    joint = '&';
  }
  if (!value.empty()) out += joint + std::string(key) + "=" + EscapeUrl(value);
  return out;
}

namespace {

// 64-bit FNV-1a. The cast matters: where char is signed, a byte above 0x7F would otherwise spread
// its sign over the upper bits and change the hash.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

HttpResponse Tagged(const HttpRequest& req, HttpResponse res) {
  res.headers.emplace_back("Vary", "Accept-Language");
  // Other statuses vary by language but get no tag, so they never turn into a 304.
  if (res.status != 200) return res;
  // Two quotes, 16 hex digits and the closing null take 19 of the 24 bytes.
  char tag[24];
  std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(Fnv1a(res.body)));
  res.headers.emplace_back("ETag", tag);
  res.headers.emplace_back("Cache-Control", "no-cache");
  if (const std::string* match = req.Header("if-none-match")) {
    std::string_view list = *match;
    while (!list.empty()) {
      const auto comma = list.find(',');
      std::string_view one = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      while (!one.empty() && (one.front() == ' ' || one.front() == '\t')) one.remove_prefix(1);
      while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.remove_suffix(1);
      // If-None-Match compares weakly, so a weak tag matches on its quoted part alone.
      if (one.starts_with("W/")) one.remove_prefix(2);
      if (one == tag || one == "*") {
        res.status = 304;
        res.body.clear();
        break;
      }
    }
  }
  return res;
}

PageFrame Frame(const std::string& base, const std::string& path, const HttpHeaders& query, Lang lang,
                std::optional<Period> feed_period, Kind feed_kind) {
  PageFrame frame;
  frame.base = base;
  frame.lang = lang;
  frame.switch_href = WithParam(path, query, "lang", TextsOf(lang).switch_code);
  HttpHeaders plain = query;
  // WithParam replaces only `format`; without this the JSON link would carry `added` along.
  std::erase_if(plain, [](const auto& field) { return field.first == "format" || field.first == "added"; });
  frame.json_href = WithParam(path, plain, "format", "json");
  const std::string feed =
      base + "/feed.atom?" +
      (feed_period ? "period=" + std::string(PeriodName(*feed_period)) + "&" : std::string()) +
      "lang=" + std::string(TextsOf(lang).code);
  const std::string typed = feed + "&kind=typed";
  frame.feed_typed = feed_kind == Kind::kTyped;
  frame.feed_href = frame.feed_typed ? typed : feed;
  frame.other_feed_href = frame.feed_typed ? feed : typed;
  return frame;
}

PageFrame PlainFrame(const std::string& base, Lang lang) {
  PageFrame frame;
  frame.base = base;
  frame.lang = lang;
  frame.switch_href = base + "/?lang=" + std::string(TextsOf(lang).switch_code);
  return frame;
}

}  // namespace potamop::ranking
