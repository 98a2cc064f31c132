/*
 * Holds the pages' words in Japanese and English and turns them into finished sentences. A
 * language is found from a code or from an Accept-Language header, and TextsOf gives the table for
 * it. Fill puts values into a text's {key} places, and RefusalText and OutcomeText say what became
 * of a submission. Nothing here escapes HTML, so text that came from outside must be escaped
 * before it reaches a page. The tables are constants, so references to them stay good and need no
 * lock.
 */
#include "ranking/views/texts.h"

#include <algorithm>
#include <cctype>

#include "ranking/submissions/submissions.h"

namespace potamop::ranking {

namespace {

// Designated initializers must stand in the order in which Texts declares its fields, and a field
// left out just takes its default, so a new text has to be added to both tables by hand. The
// period arrays run today, this week, all time, as PageView::tab counts them, and kind_tab has
// proven before typed, as kind_hrefs does.
constexpr Texts kJapanese = {
    .code = "ja",
    .switch_to = "English",
    .switch_code = "en",
    .site = "ポタモップ インターネットランキング",
    .game = "ポタモップ",
    .site_sub = "インターネットランキング",
    .lead =
        "ゲーム記録を送ると、サーバーがゲームをそのまま再実行してスコアを証明します。ランキングに並ぶのは証明"
        "済の"
        "スコアです。ゲームオーバー画面の Score と Pass "
        "を手で入力したスコアは「申告」として別の表に載ります。",
    .board_heading = {"今日のランキング", "今週のランキング", "歴代ランキング"},
    .typed_board_heading = {"今日の申告スコア", "今週の申告スコア", "歴代の申告スコア"},
    .period_tab = {"今日", "今週", "全期間"},
    .periods_label = "期間",
    .kind_tab = {"証明済のランキング", "申告スコア（Pass だけで確認）"},
    .kinds_label = "種別",
    .about_proven =
        "証明済: "
        "サーバーがゲーム記録を再実行して出たスコアです。記録はだれでもダウンロードして確かめ直せます。",
    .about_typed =
        "申告: 手で入力されたスコアです。確かめたのは Pass の数字だけで、Pass "
        "はスコアからだれでも計算できます。"
        "ゲームを遊んだ証明にはなりません。",
    .proven_text = "証明済",
    .typed_text = "申告",
    .empty = "まだ登録がありません。最初のスコアをどうぞ。",
    .place = "順位",
    .name = "名前",
    .score = "スコア",
    .kind = "種別",
    .when = "日時",
    .length = "ゲームの長さ",
    .digest = "記録のダイジェスト",
    .player = "プレイヤー",
    .place_before = "",
    .place_after = " 位",
    .points_after = " 点",
    .frames_after = " フレーム",
    .next_page = "次の100件",
    .first_page = "最初のページ",
    .score_form = "スコアを登録",
    .record_form = "ゲーム記録で証明",
    .record_hint =
        "ゲームオーバーのたびに replays フォルダへ保存される .pmr ファイルを送ると、"
        "サーバーがゲームをそのまま再実行してスコアを確かめます。",
    .record_file = "ゲーム記録",
    .enter = "登録する",
    .prove = "送って証明する",
    .footer = "名前は20文字まで。送信は1分間に30回まで。ゲーム記録は 1 MiB まで。",
    .added_proven = "証明済のスコアとして登録しました。いま {place} 位です。",
    .added_typed = "申告スコアとして登録しました。申告スコアの中でいま {place} 位です。",
    .proven = "スコア {score} を証明しました。いま {place} 位です。",
    .back = "ランキングへ戻る",
    .download = "ゲーム記録 (.pmr) をダウンロード",
    .still_alt = "ゲームオーバーの画面: ",
    .no_record = "このスコアのゲーム記録は保存されていません。",
    .typed_note =
        "Pass の数字だけで確かめた手入力のスコアです。ゲーム記録はなく、ゲームを遊んだ証明にはなりません。",
    .player_heading = "プレイヤー: ",
    .best_proven = "ベストスコア（証明済）",
    .best_typed = "ベストスコア（申告）",
    .count = "登録数",
    .proven_count = "証明済の数",
    .not_accounts = "名前はアカウントではありません。だれでもどの名前でも登録できます。",
    .player_entries = "この名前の登録 (新しい順)",
    .no_entries = "この名前の登録はありません。",
    .search_label = "名前の始まりで探す",
    .search_button = "探す",
    .search_heading = "「{prefix}」で始まる名前",
    .search_none = "その文字で始まる名前はありません。",
    .players_link = "プレイヤーを探す",
    .feed_proven = "証明済の新着フィード (Atom)",
    .feed_typed = "申告スコアの新着フィード (Atom)",
    .json_link = "JSON",
    .feed_title_proven = "ポタモップ ランキングの証明済の新着",
    .feed_title_typed = "ポタモップ ランキングの申告スコアの新着",
    .feed_entry = "{name}: {score} 点",
    .report_summary = "この記録を報告",
    .report_reason = "理由",
    .report_hint = "名前やふるまいに問題があるときに、運営者へ知らせてください。500文字まで。",
    .report_send = "報告する",
    .reported = "報告ありがとうございました。運営者が確かめます。",
    .moderation_link = "運営の記録",
    .moderation_heading = "運営の記録",
    .moderation_lead =
        "運営者が記録をランキングから外したり戻したり、名前を止めたり戻したりしたことを、新しい順にすべて"
        "理由とともに載せています。止めた名前そのものはここには書きません。",
    .moderation_empty = "まだ何もありません。",
    .action_done = {"記録を外した", "記録を戻した", "名前を止めた", "名前を戻した"},
    .action = "操作",
    .target = "対象",
    .reason = "理由",
    .entry_numbered = "記録 {id}",
    .a_name = "ある名前",
    .play_link = "ブラウザで遊ぶ",
    .play_title = "ポタモップをブラウザで遊ぶ",
    .play_lead =
        "マウスでも指でも遊べます。ゲームオーバーまでの記録は下からランキングに送れます"
        "（サーバーがゲームをもう一度動かして証明します）。",
    .play_noscript = "このゲームには JavaScript が必要です。",
    .play_missing = "このサーバーにはブラウザ版のゲームが入っていません。",
};

// The names in braces, such as {place} and {score}, are keys and not words: they must be spelled
// as in the Japanese table, because the same code fills both. Where they stand in the sentence is
// free. switch_to and switch_code name the other language, the first in that language's own
// script.
constexpr Texts kEnglish = {
    .code = "en",
    .switch_to = "日本語",
    .switch_code = "ja",
    .site = "Potamop Internet Ranking",
    .game = "Potamop",
    .site_sub = "Internet Ranking",
    .lead =
        "Send a game record and the server re-runs the game as it was played to prove its score: the ranking "
        "lists proven scores. A Score typed in with the Pass from the game-over screen goes on a table of "
        "its "
        "own, as a typed score.",
    .board_heading = {"Today's ranking", "This week's ranking", "All-time ranking"},
    .typed_board_heading = {"Today's typed scores", "This week's typed scores", "All-time typed scores"},
    .period_tab = {"Today", "This week", "All time"},
    .periods_label = "Period",
    .kind_tab = {"Proven ranking", "Typed scores (checked by Pass only)"},
    .kinds_label = "Kind",
    .about_proven =
        "Proven: the score the server got by re-running the game record. Anyone can download the record and "
        "check it again.",
    .about_typed =
        "Typed: a score typed in by hand, checked only by its Pass number, which anyone can work out from "
        "the "
        "score. It proves nothing about a game.",
    .proven_text = "proven",
    .typed_text = "typed",
    .empty = "No entries yet. Be the first!",
    .place = "Place",
    .name = "Name",
    .score = "Score",
    .kind = "Kind",
    .when = "Time",
    .length = "Game length",
    .digest = "Record digest",
    .player = "Player",
    .place_before = "No. ",
    .place_after = "",
    .points_after = " points",
    .frames_after = " frames",
    .next_page = "Next 100",
    .first_page = "First page",
    .score_form = "Enter a score",
    .record_form = "Prove with a game record",
    .record_hint =
        "Send the .pmr file saved in the replays folder after each game over: the server re-runs "
        "the game as it was played and checks the score.",
    .record_file = "Game record",
    .enter = "Enter",
    .prove = "Send and prove",
    .footer = "Names up to 20 characters. At most 30 submissions a minute. Game records up to 1 MiB.",
    .added_proven = "Entered as a proven score. It stands at place {place} now.",
    .added_typed = "Entered as a typed score. It stands at place {place} among typed scores now.",
    .proven = "Score {score} proven. It stands at place {place} now.",
    .back = "Back to the ranking",
    .download = "Download the game record (.pmr)",
    .still_alt = "The game-over screen: ",
    .no_record = "The game record of this score is not kept.",
    .typed_note =
        "A typed score, checked only by its Pass number. There is no game record: it proves nothing about a "
        "game.",
    .player_heading = "Player: ",
    .best_proven = "Best proven score",
    .best_typed = "Best typed score",
    .count = "Entries",
    .proven_count = "Proven entries",
    .not_accounts = "Names are not accounts: anyone may enter a score under any name.",
    .player_entries = "Entries under this name (newest first)",
    .no_entries = "No entries under this name.",
    .search_label = "Find names starting with",
    .search_button = "Find",
    .search_heading = "Names starting with \"{prefix}\"",
    .search_none = "No name starts with that.",
    .players_link = "Find a player",
    .feed_proven = "New proven entries feed (Atom)",
    .feed_typed = "New typed scores feed (Atom)",
    .json_link = "JSON",
    .feed_title_proven = "Potamop Ranking: new proven entries",
    .feed_title_typed = "Potamop Ranking: new typed scores",
    .feed_entry = "{name}: {score} points",
    .report_summary = "Report this entry",
    .report_reason = "Reason",
    .report_hint = "Tell the operator when a name or conduct is wrong. Up to 500 characters.",
    .report_send = "Send the report",
    .reported = "Thank you for your report: the operator will look into it.",
    .moderation_link = "Moderation log",
    .moderation_heading = "Moderation log",
    .moderation_lead =
        "Every entry the operator took off the ranking or put back, and every name banned or let back in, "
        "newest first, with the reason. A banned name itself is not repeated here.",
    .moderation_empty = "Nothing yet.",
    .action_done = {"Entry taken off", "Entry put back", "Name banned", "Name let back in"},
    .action = "Action",
    .target = "Target",
    .reason = "Reason",
    .entry_numbered = "Entry {id}",
    .a_name = "a name",
    .play_link = "Play in the browser",
    .play_title = "Play Potamop in the browser",
    .play_lead =
        "Play with the mouse or a finger. A finished game's record can be sent to the ranking "
        "from below (the server plays the game again to prove it).",
    .play_noscript = "The game needs JavaScript.",
    .play_missing = "This server was built without the game for the browser.",
};

// These two limits bound the work one header can cause. A header beyond either is not read in
// part: it gets Japanese, as an empty one does.
constexpr std::size_t kMaxAcceptLanguageBytes = 1024;
// Items are counted by their commas: 30 items have 29 commas and are read, while 30 commas are
// already too many.
constexpr std::size_t kMaxAcceptLanguageItems = 30;

// Strips spaces and tabs, the blanks HTTP allows around list items. The result points into the
// caller's text and lives no longer than it; a text of blanks alone comes back empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A q-value in thousandths: "0", "0.5", "1", "1.000"; -1 when malformed.
int ParseQ(std::string_view q) {
  // Five characters are the longest form, a digit, a point and three decimals, so "0.1234" is
  // malformed. The limit also keeps scale from running down to 0 in the loop below.
  if (q.empty() || q.size() > 5) return -1;
  if (q[0] != '0' && q[0] != '1') return -1;
  int value = (q[0] - '0') * 1000;
  if (q.size() == 1) return value;
  if (q[1] != '.') return -1;
  int scale = 100;
  // Each decimal counts a tenth of the one before: "0.75" gives 0 + 7 * 100 + 5 * 10 = 750. "1."
  // has no decimals, skips the loop and stays 1000.
  for (std::size_t i = 2; i < q.size(); ++i, scale /= 10) {
    if (q[i] < '0' || q[i] > '9') return -1;
    value += (q[i] - '0') * scale;
  }
  // The first digit may be 1 with decimals after it, so "1.5" gets here as 1500 and is refused,
  // while "1.000" passes.
  return value <= 1000 ? value : -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts are needed since std::tolower is undefined for negative char values, which bytes of
  // UTF-8 can be.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

const Texts& TextsOf(Lang lang) { return lang == Lang::kEnglish ? kEnglish : kJapanese; }

// Takes the exact codes only: "JA" or "en-US" gives false. On false, lang is left as it was, so a
// default set by the caller beforehand holds.
bool LangFromCode(std::string_view code, Lang& lang) {
  if (code == "ja") {
    lang = Lang::kJapanese;
  } else if (code == "en") {
    lang = Lang::kEnglish;
  } else {
    return false;
  }
  return true;
}

// Reads the list once and keeps the language with the highest q-value. In "fr, en;q=0.8,
// ja;q=0.5", fr is passed over, en sets best_q to 800, and ja with 500 can't beat it, so the
// answer is English. Items in other languages or with malformed parameters are skipped without
// spoiling the rest.
Lang LangFromAcceptLanguage(std::string_view header) {
  if (header.size() > kMaxAcceptLanguageBytes) return Lang::kJapanese;
  if (static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) >= kMaxAcceptLanguageItems) {
    return Lang::kJapanese;
  }
  // Starting at 0 with a strict comparison below means that q=0, which marks a language as not
  // wanted, can't win: "en;q=0" leaves Japanese.
  int best_q = 0;
  Lang best = Lang::kJapanese;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    // After the last item there is no comma, and header must become empty here, or the loop would
    // not end.
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const auto semi = item.find(';');
    const std::string_view tag = Trim(item.substr(0, semi));
    int q = 1000;
    if (semi != std::string_view::npos) {
      const std::string_view param = Trim(item.substr(semi + 1));
      // Everything after the first semicolon is taken as one parameter, and it must be a q-value.
      // With any other, the whole item is dropped instead of being counted as 1000.
      if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
      q = ParseQ(param.substr(2));
      if (q < 0) continue;
    }
    // Only the part before the first hyphen counts, so "en-US" and "en-GB" are both "en"; without
    // a hyphen, find gives npos and substr keeps the whole tag.
    const std::string_view primary = tag.substr(0, tag.find('-'));
    Lang lang;
    if (EqualsNoCase(primary, "ja") || primary == "*") {  // any language: ours first
      lang = Lang::kJapanese;
    } else if (EqualsNoCase(primary, "en")) {
      lang = Lang::kEnglish;
    } else {
      continue;
    }
    // The first of equal q-values wins, as the header lists its likings.
    if (q > best_q) {
      best_q = q;
      best = lang;
    }
  }
  return best;
}

// Goes through the text once, from left to right. Values put in are not read again, so a player's
// name that contains "{score}" stays as it is. Values are copied without escaping, and a key
// missing from the list leaves its braces in the text.
std::string Fill(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string out;
  out.reserve(text.size() + 32);
  while (!text.empty()) {
    const auto open = text.find('{');
    if (open == std::string_view::npos) break;
    out += text.substr(0, open);
    text.remove_prefix(open);
    const auto close = text.find('}');
    // The text now starts at the brace, so in "{place}" close is 6 and the key is the 5 characters
    // from position 1. Without a closing brace the key is empty and the test below turns it down.
    const std::string_view key = text.substr(1, close == std::string_view::npos ? 0 : close - 1);
    const auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
    // Only the brace itself is passed over, so the rest is searched again: in "{a {place}" the
    // first key, "a {place", is unknown, but {place} is still filled on the next turn. As each
    // turn takes at least one character, the loop ends.
    if (close == std::string_view::npos || it == values.end()) {
      out += '{';
      text.remove_prefix(1);
      continue;
    }
    out += it->second;
    text.remove_prefix(close + 1);
  }
  // What is left has no opening brace, or is empty, and goes out unchanged.
  out += text;
  return out;
}

std::string RefusalText(Refusal refusal, Lang lang, std::string_view detail, long long frame) {
  if (lang == Lang::kJapanese) return JapaneseText(refusal, detail, frame);
  // The API's words, as a sentence.
  std::string text = EnglishText(refusal, detail, frame);
  // The check for an empty text guards text[0]. A text such as "not found" would come out as "Not
  // found.", so the English words must come without a full stop of their own.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

std::string OutcomeText(const Outcome& out, Lang lang) {
  // A refusal is looked at first, and then the score, the place and the verified flag play no
  // part.
  if (out.refusal) return RefusalText(*out.refusal, lang, out.detail, out.frame);
  const Texts& t = TextsOf(lang);
  // One list of values serves both sentences: the proven one uses score and place, the typed one
  // place only, and Fill ignores a value that no key asks for.
  return Fill(out.verified ? t.proven : t.added_typed,
              {{"score", std::to_string(out.score)}, {"place", std::to_string(out.place)}});
}

// The words around the number differ by language: 3 gives "3 位" in Japanese, where place_before is
// empty, and "No. 3" in English, where place_after is.
std::string PlaceText(std::int64_t place, Lang lang) {
  const Texts& t = TextsOf(lang);
  return std::string(t.place_before) + std::to_string(place) + std::string(t.place_after);
}

}  // namespace potamop::ranking
