// The table's rules: the stamp, the default table and the insertion of a
// finished game's score.
#include "scores/high_scores.h"

#include <cstdio>

namespace potamop {

std::string FormatStamp(const DateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", (t.year % 100 + 100) % 100, t.month, t.day,
                t.hour, t.minute);
  return text;
}

void FillDefaultScores(HighScoreTable& table) {
  // Intended: only place 10 is tested, so a table whose tenth score is 0 is
  // replaced whole, whatever the other nine hold.
  if (table.Scores[kPlaces] != 0) return;
  for (int n = 1; n <= kPlaces; ++n) {
    table.Scores[n] = (11 - n) * 1000;
    table.Stamps[n] = "00/01/01 00:00";  // the stamp of 1 January 1900, 00:00
  }
}

std::int32_t InsertScore(HighScoreTable& t, std::int32_t s, Clock& clock) {
  std::int32_t rank = 0;
  // Intended: every place from 10 up to 1 is visited with no early stop, and
  // each move reads the clock anew. On a table out of order a lower entry
  // then overwrites the place below it, whose entry is lost.
  for (int n = kPlaces; n >= 1; --n) {
    if (t.Scores[n] < s) {
      t.Scores[n + 1] = t.Scores[n];
      t.Scores[n] = s;
      t.Stamps[n + 1] = std::move(t.Stamps[n]);
      t.Stamps[n] = FormatStamp(clock.LocalNow());
      rank = n;
    }
  }
  return rank;
}

}  // namespace potamop
