// The token that lets the board say "entered, now at place N" to the one
// visitor whose submission it entered: only for that entry, only for ten
// minutes, only under the board's own key.
#include "ranking/board/added.h"

#include <gtest/gtest.h>

namespace potamop::ranking {
namespace {

TEST(RankingAdded, ATokenNamesItsEntryForTenMinutesUnderItsKey) {
  const std::string key = "board key";
  const std::int64_t now = 1'767'000'000'000'000;
  const std::string token = AddedToken(key, 42, now);
  EXPECT_EQ(AddedEntry(key, token, now), 42);
  EXPECT_EQ(AddedEntry(key, token, now + kAddedForUs - 1'000'000), 42);
  EXPECT_EQ(AddedEntry(key, token, now + kAddedForUs), std::nullopt) << "expired";
  EXPECT_EQ(AddedEntry("another board's key", token, now), std::nullopt);

  // Forged: another entry or a later end under the same signature, the
  // signature cut or changed, the plain id as the old links gave it.
  const auto dot = token.find('.');
  const auto last = token.rfind('.');
  const std::string mac = token.substr(last + 1);
  std::string changed = token;
  changed.back() = changed.back() == '0' ? '1' : '0';
  const std::string forged[] = {
      "43" + token.substr(dot),
      token.substr(0, dot) + ".99999999999." + mac,
      token.substr(0, token.size() - 1),
      changed,
      "42",
      "",
      "42..",
      "-1" + token.substr(dot),
  };
  for (const std::string& f : forged) EXPECT_EQ(AddedEntry(key, f, now), std::nullopt) << f;
}

}  // namespace
}  // namespace potamop::ranking
