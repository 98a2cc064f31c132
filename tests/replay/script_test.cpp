// The script parser and the command line: what a good script turns into, and
// the one-line message every unusable script or command line gets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "replay/run.h"
#include "replay/script.h"
#include "tests/support/param_name.h"

namespace potamop::replay {
namespace {

// Feeds text to the script parser and argument lists to the command line parser, then checks
// either the parsed values or the exact error text. Good input is checked field by field; bad
// input comes from two tables in which each row becomes a test of its own, pairing one input with
// its one message. Messages are compared whole, so a change of wording in the parsers needs the
// same change here.
TEST(ScriptParser, ReadsHeaderAndEveryEventKind) {
  const char* text =
      "# a comment\r\n"
      "  seed 4294967295\r\n"
      "clock 2024-02-29 23:59:58\n"
      "\t lag 33\n"
      "\n"
      "sound off\n"
      "1 move -32768 32767\n"
      "1 down\n"
      "2 down right\n"
      "2 down middle\n"
      "2 down left\n"
      "3 key F1\n"
      "3 key UP alt\n"
      "3 key ESCAPE ctrl shift alt\n"
      "3 key F8 alt\n"
      "4 key 65535 shift\n"
      "5 lag 3600000\n"
      "5 nodraw\n"
      "   # indented comment\n"
      "9 end";  // no final newline
  const auto s = ParseScript(text);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->seed, 4294967295u);
  EXPECT_EQ(s->clock.year, 2024);
  EXPECT_EQ(s->clock.month, 2);
  EXPECT_EQ(s->clock.day, 29);
  EXPECT_EQ(s->clock.hour, 23);
  EXPECT_EQ(s->clock.minute, 59);
  EXPECT_EQ(s->clock.second, 58);
  // The header's lag stays 33 although frame 5 asks for 3600000: the later one is kept as an event
  // and does not overwrite the starting value.
  EXPECT_EQ(s->lag, 33);
  EXPECT_FALSE(s->sound);
  // This has to be an ASSERT, since the checks below index up to e[12] and would run past the end
  // of a shorter list.
  ASSERT_EQ(s->events.size(), 13u);
  const auto& e = s->events;
  EXPECT_EQ(e[0].kind, EventKind::Move);
  EXPECT_EQ(e[0].x, -32768);
  EXPECT_EQ(e[0].y, 32767);
  EXPECT_EQ(e[0].line, 7);
  EXPECT_EQ(e[1].kind, EventKind::Down);
  // A down without a button means the left one, the same as the spelled-out form in e[4].
  EXPECT_EQ(e[1].button, MouseButton::Left);
  EXPECT_EQ(e[2].button, MouseButton::Right);
  EXPECT_EQ(e[3].button, MouseButton::Middle);
  EXPECT_EQ(e[4].button, MouseButton::Left);
  EXPECT_EQ(e[5].key, VK_F1);
  EXPECT_EQ(e[5].shift, 0u);
  EXPECT_EQ(e[6].key, VK_UP);
  EXPECT_EQ(e[6].shift, unsigned{ssAlt});
  EXPECT_EQ(e[7].key, VK_ESCAPE);
  // Modifiers are bits joined into one value, so the three words ctrl, shift and alt end up in a
  // single field.
  EXPECT_EQ(e[7].shift, unsigned{ssAlt | ssShift | ssCtrl});
  EXPECT_EQ(e[8].key, VK_F8);
  EXPECT_EQ(e[9].key, 65535);
  EXPECT_EQ(e[9].shift, unsigned{ssShift});
  EXPECT_EQ(e[10].kind, EventKind::Lag);
  EXPECT_EQ(e[10].lag, 3600000);
  EXPECT_EQ(e[11].kind, EventKind::NoDraw);
  EXPECT_EQ(e[12].kind, EventKind::End);
  EXPECT_EQ(e[12].frame, 9);
  EXPECT_EQ(e[12].line, 20);
  EXPECT_EQ(s->LastFrame(), 9);
}

// A script of nothing but comments and blank lines is valid, and every header value then falls
// back to its default.
TEST(ScriptParser, DefaultsAndEmptyScript) {
  const auto s = ParseScript("\n# nothing\n\n");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->seed, 0u);
  EXPECT_EQ(s->clock.year, 2000);
  EXPECT_EQ(s->clock.month, 1);
  EXPECT_EQ(s->clock.day, 1);
  EXPECT_EQ(s->clock.hour, 12);
  EXPECT_EQ(s->lag, 16);
  EXPECT_TRUE(s->sound);
  EXPECT_TRUE(s->events.empty());
  // Frames in a script start at 1, so 0 cannot be mistaken for the frame of a real event.
  EXPECT_EQ(s->LastFrame(), 0);
}

// The text is a C string and ends at its first NUL, so an input that contains one cannot be a row
// here and has a test of its own below.
struct BadScript {
  const char* text;
  const char* message;
};

class ScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptErrors, NameTheLineAndTheFault) {
  const auto s = ParseScript(GetParam().text);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        BadScript{"seed 1\n\n# x\n1 move 0 0\n\n\n7 jump\n", "script line 7: unknown event \"jump\""},
        BadScript{"speed 3\n", "script line 1: unknown directive \"speed\""},
        BadScript{"1 move 0 0\nseed 3\n", "script line 2: header directive \"seed\" after a timed line"},
        BadScript{"5 down\n4 down\n", "script line 2: frame 4 comes after frame 5"},
        BadScript{"0 down\n", "script line 1: frame \"0\" out of range 1..2147483647"},
        BadScript{"-1 down\n", "script line 1: frame \"-1\" out of range 1..2147483647"},
        BadScript{"2147483648 down\n", "script line 1: frame \"2147483648\" out of range 1..2147483647"},
        BadScript{"99999999999999999999999 down\n",
                  "script line 1: frame \"99999999999999999999999\" out of range 1..2147483647"},
        BadScript{"1x down\n", "script line 1: bad frame \"1x\""},
        BadScript{"3\n", "script line 1: missing event after frame 3"},
        BadScript{"seed 4294967296\n", "script line 1: seed \"4294967296\" out of range 0..4294967295"},
        BadScript{"seed -1\n", "script line 1: seed \"-1\" out of range 0..4294967295"},
        BadScript{"seed +1\n", "script line 1: bad seed \"+1\""},
        BadScript{"seed\n", "script line 1: missing argument to \"seed\""},
        BadScript{"seed 1 2\n", "script line 1: unexpected argument \"2\""},
        BadScript{"lag 0\n", "script line 1: lag \"0\" out of range 1..3600000"},
        BadScript{"1 lag 3600001\n", "script line 1: lag \"3600001\" out of range 1..3600000"},
        BadScript{"1 lag 1.5\n", "script line 1: bad lag \"1.5\""},
        BadScript{"sound maybe\n", "script line 1: sound must be on or off, not \"maybe\""},
        BadScript{"clock 2023-02-29 00:00:00\n",
                  "script line 1: clock 2023-02-29 00:00:00 is not a valid date and time"},
        BadScript{"clock 2024-01-01 24:00:00\n",
                  "script line 1: clock 2024-01-01 24:00:00 is not a valid date and time"},
        BadScript{"clock 2024-1-01 12:00:00\n",
                  "script line 1: bad clock \"2024-1-01 12:00:00\", expected YYYY-MM-DD HH:MM:SS"},
        BadScript{"clock 2024-01-01\n", "script line 1: missing argument to \"clock\""},
        BadScript{"1 move 32768 0\n", "script line 1: x \"32768\" out of range -32768..32767"},
        BadScript{"1 move 0 -32769\n", "script line 1: y \"-32769\" out of range -32768..32767"},
        BadScript{"1 move 5\n", "script line 1: missing argument to \"move\""},
        BadScript{"1 move 1 2 3\n", "script line 1: unexpected argument \"3\""},
        BadScript{"1 down up\n", "script line 1: unknown mouse button \"up\""},
        BadScript{"1 down right left\n", "script line 1: unexpected argument \"left\""},
        BadScript{"1 key\n", "script line 1: missing argument to \"key\""},
        BadScript{"1 key F2\n", "script line 1: unknown key \"F2\""},
        BadScript{"1 key 65536\n", "script line 1: key code \"65536\" out of range 0..65535"},
        BadScript{"1 key F8 meta\n", "script line 1: unknown modifier \"meta\""},
        BadScript{"1 key F8 alt alt\n", "script line 1: modifier \"alt\" given twice"},
        BadScript{"1 nodraw now\n", "script line 1: unexpected argument \"now\""},
        BadScript{"1 end 2\n", "script line 1: unexpected argument \"2\""},
        // Bytes that would break the one-line message are shown as escapes.
        BadScript{"1 \x01\xff\"x\n", "script line 1: unknown event \"\\x01\\xFF\\x22x\""},
        BadScript{"1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
                  "script line 1: unknown event \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\""}),
    [](const auto& info) { return testing::ParamName(info.param.text); });

// Each bound: at it the script is read, just past it the line is named.
TEST(ScriptParser, LimitsAtAndJustPastEachBound) {
  // The 6 characters of the event plus kMaxLineBytes - 6 blanks make 4096 bytes, so trailing
  // blanks count towards the bound although they form no field.
  const std::string long_line = "1 down" + std::string(kMaxLineBytes - 6, ' ');  // exactly at the bound
  std::string fields = "1 move 1 2";
  // Counting starts at 4 because 1, move, 1 and 2 are there already; twelve more make 16. Such a
  // line is still refused, but for its surplus argument and not for the number of fields, which
  // shows that it got past that bound.
  for (std::size_t n = 4; n < kMaxFields; ++n) fields += " 3";  // 16 fields
  std::string whole;                                            // exactly kMaxScriptBytes of comment lines
  while (whole.size() < kMaxScriptBytes) whole += "#" + std::string(kMaxLineBytes - 2, 'x') + "\n";
  const struct {
    std::string text;
    std::string error;  // "" when the script is read
  } cases[] = {
      {long_line + "\n", ""},
      {long_line + " \n", "script line 1: line longer than 4096 bytes"},
      {"\n#" + std::string(kMaxLineBytes, '#'), "script line 2: line longer than 4096 bytes"},
      {fields + "\n", "script line 1: unexpected argument \"3\""},
      {fields + " 3\n", "script line 1: more than 16 fields"},
      {whole, ""},
      {whole + "\n", "script line 4097: the script is longer than 16777216 bytes"},
  };
  // The loop above stops at the first size that is not below the bound and would overshoot if the
  // line length did not divide it. The last two cases test the bound only when both sizes are
  // equal.
  ASSERT_EQ(whole.size(), kMaxScriptBytes);
  for (const auto& c : cases) {
    const auto s = ParseScript(c.text);
    EXPECT_EQ(s.ok(), c.error.empty()) << s.error();
    // The error is read after a success as well, where it must be an empty string.
    EXPECT_EQ(s.error(), c.error);
  }
}

TEST(ScriptParser, NulBytesAndBinaryNoiseGiveAnErrorNotACrash) {
  // The length is passed because a string made from the literal alone would stop at the NUL and
  // lose the rest of the line. All 11 bytes reach the parser, which takes the NUL as the text of x
  // and shows it escaped.
  const std::string text("1 move \0 2\n", 11);
  const auto s = ParseScript(text);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.error(), "script line 1: bad x \"\\x00\"");
}

// The arguments begin with the first one after the program's name, which is not part of the list.
struct BadCommandLine {
  std::vector<std::string> args;
  const char* message;
};

// Failures show the command line, not the bytes of the case.
void PrintTo(const BadCommandLine& c, std::ostream* os) {
  *os << "potamop-replay";
  // GoogleTest finds this function through the namespace of its argument, so it must stay in the
  // same namespace as the struct. The quotes keep arguments with blanks apart.
  for (const auto& a : c.args) *os << " '" << a << "'";
}

class CommandLineErrors : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(CommandLineErrors, GiveOneLine) {
  const auto o = ParseCommandLine(GetParam().args);
  EXPECT_FALSE(o);
  EXPECT_EQ(o.error(), GetParam().message);
}

constexpr const char* kNoScript = "no SCRIPT given";

// Having options but no script is the same error as having no arguments. An unusable --shot value
// gets one message whatever its fault: no colon, frame 0, an empty file name or a letter in the
// frame number.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    ::testing::Values(
        BadCommandLine{{}, kNoScript}, BadCommandLine{{"--timedemo"}, kNoScript},
        BadCommandLine{{"a.txt", "--fast"}, "unknown option \"--fast\""},
        BadCommandLine{{"a.txt", "b.txt"}, "unexpected argument \"b.txt\""},
        BadCommandLine{{"a.txt", "--dump"}, "--dump needs a file name"},
        BadCommandLine{{"a.txt", "--dump", "x", "--dump", "y"}, "--dump given twice"},
        BadCommandLine{{"a.txt", "--shot"}, "--shot needs FRAME:FILE.png"},
        BadCommandLine{{"a.txt", "--shot", "shot.png"},
                       "bad --shot \"shot.png\", expected FRAME:FILE.png with FRAME from 1 to 2147483647"},
        BadCommandLine{{"a.txt", "--shot", "0:a.png"},
                       "bad --shot \"0:a.png\", expected FRAME:FILE.png with FRAME from 1 to 2147483647"},
        BadCommandLine{{"a.txt", "--shot", "12:"},
                       "bad --shot \"12:\", expected FRAME:FILE.png with FRAME from 1 to 2147483647"},
        BadCommandLine{{"a.txt", "--shot", "1x:a.png"},
                       "bad --shot \"1x:a.png\", expected FRAME:FILE.png with FRAME from 1 to 2147483647"}),
    [](const auto& info) {
      // Joins the arguments into one text to name the test by. Inside this namespace, testing::
      // without leading colons means potamop::testing, while ::testing is GoogleTest's own.
      std::string line;
      for (const std::string& a : info.param.args) line += a + " ";
      return testing::ParamName(line);
    });

// Only the first colon splits a shot, so 1:b:c.png is frame 1 and the file b:c.png. Shots keep the
// order of the command line and are not sorted by frame: 3 stays ahead of 1.
TEST(CommandLine, ReadsEveryOptionInAnyOrder) {
  const auto o =
      ParseCommandLine({"--shot", "3:a.png", "run.txt", "--dump", "-", "--timedemo", "--shot", "1:b:c.png"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->script_path, "run.txt");
  EXPECT_EQ(o->dump_path, "-");
  EXPECT_TRUE(o->timedemo);
  ASSERT_EQ(o->shots.size(), 2u);
  EXPECT_EQ(o->shots[0].frame, 3);
  EXPECT_EQ(o->shots[0].path, "a.png");
  EXPECT_EQ(o->shots[1].frame, 1);
  EXPECT_EQ(o->shots[1].path, "b:c.png");
}

// The words after the path are the system's own text for a missing file, so the message gives the
// cause as well as the name.
TEST(CommandLine, MissingScriptFileIsNamed) {
  const auto text = ReadFile("no/such/script.txt");
  EXPECT_FALSE(text);
  EXPECT_EQ(text.error(), "cannot read script \"no/such/script.txt\": No such file or directory");
}

}  // namespace
}  // namespace potamop::replay
