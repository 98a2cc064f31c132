// The pages' words in Japanese and in English: one table per language, and
// how a request picks its language (?lang= first, then Accept-Language,
// else Japanese).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ranking/submissions/refusals.h"

namespace potamop::ranking {

struct Outcome;

enum class Lang { kJapanese, kEnglish };

struct Texts {
  std::string_view code;         // "ja", "en": <html lang> and ?lang=
  std::string_view switch_to;    // the other language's name, in that language
  std::string_view switch_code;  // the other language's code
  std::string_view site;         // "ポタモップ インターネットランキング"
  std::string_view game, site_sub;
  std::string_view lead;
  std::string_view board_heading[3];        // today, this week, all time
  std::string_view typed_board_heading[3];  // the same, of typed scores
  std::string_view period_tab[3];
  std::string_view periods_label;
  std::string_view kind_tab[2];  // proven, typed
  std::string_view kinds_label;
  std::string_view about_proven, about_typed;  // what each kind means, in a sentence or two
  std::string_view proven_text, typed_text;    // the kinds as plain text
  std::string_view empty;
  std::string_view place, name, score, kind, when, length, digest, player;  // labels
  std::string_view place_before, place_after;                               // around a place's number
  std::string_view points_after;                                            // after a score
  std::string_view frames_after;                                            // after a count of frames
  std::string_view next_page, first_page;
  std::string_view score_form, record_form, record_hint, record_file, enter, prove;
  std::string_view footer;
  std::string_view added_proven, added_typed;  // "{place}"
  std::string_view proven;                     // "{score}", "{place}"
  std::string_view back;
  std::string_view download;
  std::string_view still_alt;  // before the name
  std::string_view no_record;  // a proven entry from before records were kept
  std::string_view typed_note;
  std::string_view player_heading;  // before the name
  std::string_view best_proven, best_typed, count, proven_count;
  std::string_view not_accounts;
  std::string_view player_entries;
  std::string_view no_entries;
  std::string_view search_label, search_button, search_heading, search_none;
  std::string_view players_link;
  std::string_view feed_proven, feed_typed, json_link;
  std::string_view feed_title_proven, feed_title_typed;
  std::string_view feed_entry;  // "{name}: {score}"
  // An entry's report form, and its thanks.
  std::string_view report_summary, report_reason, report_hint, report_send, reported;
  // The moderation log's page.
  std::string_view moderation_link, moderation_heading, moderation_lead, moderation_empty;
  std::string_view action_done[4];  // hide, unhide, ban, unban
  std::string_view action, target, reason;
  std::string_view entry_numbered;  // "{id}"
  std::string_view a_name;          // a banned name, never repeated
  // The game page: the link to it, its title, and what it says without
  // script or without the game built in.
  std::string_view play_link, play_title, play_lead, play_noscript, play_missing;
};

const Texts& TextsOf(Lang lang);

// "ja" or "en" exactly; anything else is no choice.
bool LangFromCode(std::string_view code, Lang& lang);

// The best of Japanese and English that an Accept-Language header asks for,
// by its q-values; Japanese when it asks for neither, or when the header is
// over 1 KiB or has more than 30 items.
Lang LangFromAcceptLanguage(std::string_view header);

// `text` with each "{key}" replaced.
std::string Fill(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values);

// A refusal's words in the language.
std::string RefusalText(Refusal refusal, Lang lang, std::string_view detail = {}, long long frame = 0);

// What a form's submission came to, for the page.
std::string OutcomeText(const Outcome& out, Lang lang);

// "12 位", "No. 12".
std::string PlaceText(std::int64_t place, Lang lang);

}  // namespace potamop::ranking
