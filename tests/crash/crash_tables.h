// The two tables the crash test saves in turn. They differ in every place
// and in length, so any mix or cut of the two files shows.
#pragma once

#include <string>

#include "scores/high_scores.h"

namespace potamop::crash {

inline HighScoreTable TableA() {
  HighScoreTable t;
  for (int n = 1; n <= kPlaces; ++n) {
    t.Scores[n] = 100000 - n * 1000;
    t.Stamps[n] = "26/12/16 0" + std::to_string(n % 10) + ":00";
  }
  return t;
}

// Long stamps make this file many pages long, so a save of it is never a
// single small write.
inline HighScoreTable TableB() {
  HighScoreTable t;
  for (int n = 1; n <= kPlaces; ++n) {
    t.Scores[n] = 5000 - n * 7;
    t.Stamps[n] = std::string(3000 + n, static_cast<char>('a' + n));
  }
  return t;
}

inline bool SameTable(const HighScoreTable& x, const HighScoreTable& y) {
  for (int n = 1; n <= kPlaces; ++n) {
    if (x.Scores[n] != y.Scores[n] || x.Stamps[n] != y.Stamps[n]) return false;
  }
  return true;
}

}  // namespace potamop::crash
