/*
 * Turns a Refusal into what a client is told. The enum's value is the index into one constant
 * table holding the HTTP status and both texts, and the two text functions append the detail to
 * the three rows that take one. Those rows are stored unfinished in at least one language, so they
 * read whole only through EnglishText or JapaneseText, not straight from RowOf. Retry times stand
 * apart from the table, in a switch of their own.
 */
#include "ranking/submissions/refusals.h"

#include <array>

namespace potamop::ranking {

namespace {

// Rows stand in the order of the enum, since RowOf indexes by value: kFieldsMissing is 0 and takes
// the first row, kNameMissing is 2 and takes the third. A new refusal needs its row at the same
// position as its enumerator.
constexpr std::array kRows = {
    RefusalRow{400, "name, score and pass are all needed", "名前・Score・Pass をすべて入力してください。"},
    RefusalRow{400, "each field may come only once", "同じ項目が二度送られました。"},
    RefusalRow{400, "name is needed", "名前を入力してください。"},
    RefusalRow{400, "name must be 1 to 20 characters of text without control characters",
               "名前は1〜20文字で入力してください（制御文字は使えません）。"},
    RefusalRow{400, "score must be a decimal number from 0 to 2147483647",
               "Score は 0〜2147483647 の半角数字で入力してください。"},
    RefusalRow{400, "pass must be a decimal number", "Pass は半角数字で入力してください。"},
    RefusalRow{422, "pass is not the check number of this score",
               "Pass が Score と合いません。ゲームオーバー画面の数字をもう一度確かめてください。"},
    RefusalRow{400, "the body is not a JSON object", "送られた内容が読めません。"},
    RefusalRow{400, "send name, score and pass form-encoded or as a JSON object",
               "送られた内容が読めません。"},
    RefusalRow{400, "no record was sent", "ゲーム記録のファイルを選んでください。"},
    RefusalRow{413, "the record is over 1 MiB", "ゲーム記録が大きすぎます（1 MiB まで）。"},
    RefusalRow{422, "the record cannot be read", "ゲーム記録として読めません"},
    RefusalRow{422, "the re-run disagrees with the record", "ゲームを再実行した結果が記録と合いません"},
    RefusalRow{409, "this game record was sent before", "このゲーム記録はもう登録されています。"},
    RefusalRow{409, "this game follows the rag of a game on the board, frame by frame: a copy of entry",
               "ボードにあるゲームの雑巾の動きをなぞった記録です（写し元: 記録"},
    RefusalRow{429, "too many submissions: at most 30 a minute",
               "送信が多すぎます。1分ほど待ってからもう一度どうぞ。"},
    RefusalRow{429, "too many requests: wait a minute",
               "アクセスが多すぎます。1分ほど待ってからもう一度どうぞ。"},
    RefusalRow{503, "too many records are waiting to be proven: try again soon",
               "ゲーム記録の証明が混み合っています。しばらくしてからもう一度どうぞ。"},
    RefusalRow{503, "too many game-over pictures are being drawn: try again soon",
               "ゲームオーバー画面の描画が混み合っています。しばらくしてからもう一度どうぞ。"},
    RefusalRow{503, "game-over pictures cannot be drawn on this server now",
               "ただいまゲームオーバー画面を描けません。"},
    RefusalRow{503, "the ranking's database is not available",
               "ただいま登録できません。しばらくしてからもう一度どうぞ。"},
    RefusalRow{400, "limit must be a whole number from 1 to 100", "表示件数は1〜100で指定してください。"},
    RefusalRow{404, "not found", "ページが見つかりません。"},
    RefusalRow{405, "method not allowed", "この方法では受け付けられません。"},
    RefusalRow{400, "bad request", "送信を受け付けられませんでした。"},
    RefusalRow{431, "the headers are too large", "送信を受け付けられませんでした。"},
    RefusalRow{413, "the body is over 1 MiB", "ゲーム記録が大きすぎます（1 MiB まで）。"},
    RefusalRow{408, "the request did not arrive in time", "送信に時間がかかりすぎました。"},
    RefusalRow{503, "the server is shutting down", "ただいまサーバーを停止しています。"},
    RefusalRow{503, "the server is short of memory: try again soon",
               "ただいま混み合っています。しばらくしてからもう一度どうぞ。"},
    RefusalRow{500, "something went wrong inside the server", "サーバーの中で問題が起きました。"},
    RefusalRow{400, "the address asks for something this page does not have",
               "このページにない指定がアドレスにあります。"},
};
// Stops the build when a row is added or left out, as long as kBadQuery stays the last enumerator.
// Two rows swapped still compile.
static_assert(kRows.size() == static_cast<std::size_t>(Refusal::kBadQuery) + 1);

}  // namespace

const RefusalRow& RowOf(Refusal refusal) { return kRows[static_cast<std::size_t>(refusal)]; }

// kDisagrees at frame 120 with the detail "score" gives "the re-run disagrees with the record at
// frame 120: score". For a refusal without a branch here, detail and frame are ignored.
std::string EnglishText(Refusal refusal, std::string_view detail, long long frame) {
  std::string text(RowOf(refusal).english);
  if (refusal == Refusal::kUnreadable) {
    text += ": ";
    text += detail;
  } else if (refusal == Refusal::kCopiedGame) {
    text += " ";
    text += detail;
  } else if (refusal == Refusal::kDisagrees) {
    text += " at frame " + std::to_string(frame) + ": ";
    text += detail;
  }
  return text;
}

std::string JapaneseText(Refusal refusal, std::string_view detail, long long frame) {
  std::string text(RowOf(refusal).japanese);
  if (refusal == Refusal::kUnreadable) {
    text += "（";
    text += detail;
    text += "）。";
  } else if (refusal == Refusal::kCopiedGame) {
    // This row's text already opens the bracket before the entry's id, so only the closing one is
    // added; the other two branches add both.
    text += " ";
    text += detail;
    text += "）。";
  } else if (refusal == Refusal::kDisagrees) {
    text += "（" + std::to_string(frame) + " フレーム目: ";
    text += detail;
    text += "）。";
  }
  return text;
}

// A refusal added to the enum falls to the default and asks for no wait until it gets a case here.
int RetryAfter(Refusal refusal) {
  switch (refusal) {
    case Refusal::kProofsBusy:
    case Refusal::kStillsBusy:
      return 5;
    case Refusal::kNoTypeface:
      return 60;
    case Refusal::kTooManySubmissions:
    case Refusal::kTooManyViews:
      return 60;
    case Refusal::kStoreDown:
    case Refusal::kShuttingDown:
    case Refusal::kOutOfMemory:
      return 10;
    default:
      return 0;
  }
}

}  // namespace potamop::ranking
