// The dump line: field names and order, reals that read back bit for bit,
// and stamps whose every byte survives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "replay/dump.h"

namespace potamop::replay {
namespace {

TEST(Dump, RealsReadBackToTheSameDouble) {
  // Edge values of a double: 5e-324 is the smallest subnormal, 1.7976931348623157e308 the largest
  // finite value, and 9007199254740993.0 (2^53 + 1) has no exact double, so the literal is already
  // rounded to 9007199254740992. The last is the next double after 1, which too few digits would
  // turn into 1.
  const double values[] = {0.0,
                           -0.0,
                           0.1,
                           1.0 / 3.0,
                           2.5,
                           -1234.5678,
                           1e-300,
                           5e-324,
                           1.7976931348623157e308,
                           9007199254740993.0,
                           0.30000000000000004,
                           std::nextafter(1.0, 2.0)};
  for (double v : values) {
    std::string s;
    AppendReal(s, v);
    const double back = std::strtod(s.c_str(), nullptr);
    // Compares bits because == treats -0.0 and 0.0 as equal, so a lost minus sign would pass.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
  }
  std::string s;
  AppendReal(s, 0.1);
  EXPECT_EQ(s, "0.1");  // the shortest form, not 17 digits
}

TEST(Dump, NonFiniteRealsStayValidJson) {
  std::string s;
  // AppendReal adds to the end of the string, so three calls build one result. 1e999 is a legal
  // JSON number too large for a double, which strtod reads back as infinity; NaN has no such
  // spelling and becomes null.
  AppendReal(s, std::numeric_limits<double>::infinity());
  s += ' ';
  AppendReal(s, -std::numeric_limits<double>::infinity());
  s += ' ';
  AppendReal(s, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(s, "1e999 -1e999 null");
}

TEST(Dump, StringsEscapeQuotesBackslashesAndEveryNonPrintableByte) {
  std::string s;
  // The length 13 is explicit because the last byte is a NUL, which a plain C string would drop.
  AppendString(s, std::string("a\"b\\c\x1f\x7f\xe6\x97\xa5 ~\0", 13));
  EXPECT_EQ(s, "\"a\\\"b\\\\c\\u001F\\u007F\\u00E6\\u0097\\u00A5 ~\\u0000\"");
}

TEST(Dump, LineHasEveryFieldByNameInOrder) {
  GameState st{};
  st.ScreenState = 5;
  st.ActiveDrops = 7;
  st.RagX = -30;
  st.RagY = 220;
  st.RagLoad = 12;
  st.Limit = 99;
  st.Score = 123456;
  st.AbsorbedSinceAdd = 3;
  st.PlayPhase = 2;
  st.SoundCue = 8;
  st.NewRank = 11;
  st.LogoCounter = -150;
  st.WringBonus = 1.25;
  st.JinglePending = true;
  st.HoverPrimary = false;
  st.HoverRanking = true;
  st.DebugOverlay = true;
  st.Drops[1] = Drop{10, 49, -50.5, 0.75};
  st.Drops[100] = Drop{300, 0, 240.0, 2.0};
  for (int p = 1; p <= 11; ++p) {
    // Each place gets its own score, from 11000 at p = 1 down to 1000 at p = 11, so a swapped or
    // shifted entry shows.
    st.HighScores.Scores[static_cast<std::size_t>(p)] = 1000 * (12 - p);
    st.HighScores.Stamps[static_cast<std::size_t>(p)] = "26/12/16 09:30";
  }
  st.HighScores.Scores[0] = 777;  // index 0 is unused and never written
  st.HighScores.Stamps[11] = "";
  st.Drops[0] = Drop{777, 777, 777.0, 777.0};

  std::string line;
  // 4294967295 is the largest 32-bit unsigned value; a seed printed as signed would come out as
  // -1.
  AppendFrameLine(line, 42, 6, st, 4294967295u, 61);

  const std::string head =
      "{\"frame\":42,\"played\":6,\"ScreenState\":5,\"ActiveDrops\":7,\"RagX\":-30,\"RagY\":220,\"RagLoad\":"
      "12,"
      "\"Limit\":99,\"Score\":123456,\"AbsorbedSinceAdd\":3,\"PlayPhase\":2,\"SoundCue\":8,\"NewRank\":11,"
      "\"LogoCounter\":-150,\"WringBonus\":1.25,\"JinglePending\":true,\"HoverPrimary\":false,"
      "\"HoverRanking\":true,\"DebugOverlay\":true,\"Drops\":[[10,49,-50.5,0.75],[0,0,0,0],";
  EXPECT_EQ(line.substr(0, head.size()), head);
  const std::string tail =
      ",[0,0,0,0],[300,0,240,2]],\"Scores\":[11000,10000,9000,8000,7000,6000,5000,4000,3000,2000,1000],"
      "\"Stamps\":[\"26/12/16 09:30\",\"26/12/16 09:30\",\"26/12/16 09:30\",\"26/12/16 09:30\",\"26/12/16 "
      "09:30\","
      "\"26/12/16 09:30\",\"26/12/16 09:30\",\"26/12/16 09:30\",\"26/12/16 09:30\",\"26/12/16 09:30\",\"\"],"
      "\"Seed\":4294967295,\"MeasuredFps\":61}\n";
  // Without this check a short line would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  // 100 drop slots: 98 empty ones between slot 1 and slot 100, none from slot 0.
  std::size_t empty = 0;
  for (std::size_t at = 0; (at = line.find("[0,0,0,0]", at)) != std::string::npos; ++at) ++empty;
  EXPECT_EQ(empty, 98u);
  // 777 was put only into the index 0 entries, so finding it would mean one of them was written.
  EXPECT_EQ(line.find("777"), std::string::npos);
  // The first newline is also the last byte, so one frame is exactly one line.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace
}  // namespace potamop::replay
