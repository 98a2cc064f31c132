/*
 * Turns the board's structures into compact JSON text. The small helpers build one entry or a list
 * of placed ones, the public functions add the fields around them, and Dump writes each answer, so
 * that all share its rules for output. A cursor for the next page is given as encoded text, or as
 * null on the last page.
 */
#include "ranking/views/json.h"

#include <nlohmann/json.hpp>

#include "ranking/views/page.h"

namespace potamop::ranking {

namespace {

// Keys keep the order they are written in, as the answers are documented.
using json = nlohmann::ordered_json;

// The -1 puts everything on one line, and false leaves letters such as kana unescaped. With
// replace, bytes that are not valid UTF-8 become U+FFFD; the default would throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json EntryJson(const Entry& e, std::int64_t place) {
  return json{{"place", place},         {"id", e.id},
              {"name", e.name},         {"score", e.score},
              {"verified", e.verified}, {"submitted", IsoTime(e.submitted_us)}};
}

json PlacedJson(const std::vector<PlacedEntry>& entries) {
  // Starting from an array makes an empty list come out as [] and not as null.
  json list = json::array();
  for (const PlacedEntry& e : entries) list.push_back(EntryJson(e.entry, e.place));
  return list;
}

}  // namespace

std::string BoardJson(Kind kind, Period period, const BoardPage& page) {
  json j{{"kind", KindName(kind)}, {"period", PeriodName(period)}, {"entries", PlacedJson(page.entries)}};
  // Both branches are wrapped in json because the two sides of ?: need a common type.
  j["next"] = page.next ? json(EncodeCursor(*page.next)) : json(nullptr);
  return Dump(j);
}

std::string EntriesJson(const std::vector<PlacedEntry>& entries) {
  return Dump(json{{"entries", PlacedJson(entries)}});
}

std::string TopJson(const std::vector<Entry>& entries) {
  json list = json::array();
  std::int64_t place = 0;
  // Places follow the order given, so the list must come best first; two equal scores still get
  // places such as 1 and 2.
  for (const Entry& e : entries) list.push_back(EntryJson(e, ++place));
  return Dump(json{{"entries", std::move(list)}});
}

std::string EntryDetailJson(const EntryDetail& entry) {
  const Entry& e = entry.entry;
  json j{{"id", e.id},       {"place", entry.place},   {"name", e.name},
         {"score", e.score}, {"verified", e.verified}, {"submitted", IsoTime(e.submitted_us)}};
  // For a typed entry these keys are left out altogether, not set to null.
  if (e.verified) {
    j["frames"] = entry.frames;
    j["digest"] = entry.digest;
  }
  return Dump(j);
}

std::string PlayerJson(const std::string& name, const PlayerStats& stats, const PlayerPage& page) {
  json j{{"name", name}, {"entries", stats.entries}, {"proven", stats.proven}};
  // The test is for presence, so a best score of 0 is written as 0 and null means there is none.
  j["best"] = stats.best ? json(*stats.best) : json(nullptr);
  j["best_proven"] = stats.best_proven ? json(*stats.best_proven) : json(nullptr);
  j["best_typed"] = stats.best_typed ? json(*stats.best_typed) : json(nullptr);
  j["page"] = PlacedJson(page.entries);
  j["next"] = page.next ? json(EncodeCursor(*page.next)) : json(nullptr);
  return Dump(j);
}

std::string ModerationJson(const ModerationPage& page) {
  json list = json::array();
  for (const LoggedAction& a : page.actions) {
    json one{{"at", IsoTime(a.at_us)}, {"action", ActionName(a.action)}};
    // Only actions on an entry carry its id; the others show no target, so the name concerned is
    // not given away.
    if (a.action == Action::kHide || a.action == Action::kUnhide) one["entry"] = a.entry;
    one["reason"] = a.reason;
    list.push_back(std::move(one));
  }
  json j{{"actions", std::move(list)}};
  j["next"] = page.next ? json(EncodeCursor(*page.next)) : json(nullptr);
  return Dump(j);
}

std::string NamesJson(const std::vector<std::string>& names) { return Dump(json{{"names", names}}); }

std::string ErrorJson(std::string_view text) { return Dump(json{{"error", text}}); }

}  // namespace potamop::ranking
