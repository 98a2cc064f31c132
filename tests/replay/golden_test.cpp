// Golden replays: each script under golden/ runs through potamop-replay in a
// fresh working folder; selected fields of its dump, its error lines, the
// high-score file it leaves and its shots are compared with checked-in
// expectations. Comment lines in a script tell this harness what to check:
//   # hisc: FILE        start with golden/FILE as hisc.dat (else no file)
//   # shots: F F ...    compare the shots of these frames with golden/CASE-F.png
//   # frames: N         exactly frames 1..N ran
//   # stderr: TEXT      one expected line of standard error (none if absent)
//   # hisc-after: FILE  hisc.dat after the run equals golden/FILE
// CASE.expected holds JSON lines, each with "frame" and the fields to check.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/png_io.h"
#include "replay/run.h"
#include "tests/support/files.h"
#include "tests/support/param_name.h"

namespace fs = std::filesystem;

namespace potamop::replay {
namespace {

const fs::path kGolden = POTAMOP_GOLDEN_DIR;
const fs::path kOut = POTAMOP_GOLDEN_OUT_DIR;
const std::string kReplay = POTAMOP_REPLAY_EXE;

using potamop::testing::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs the bench in `dir` (emptied first, then given `hisc` as its
// hisc.dat when named) with `args`.
RunResult RunIn(const fs::path& dir, const std::vector<std::string>& args, const fs::path& hisc = {}) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (!hisc.empty()) fs::copy_file(hisc, dir / "hisc.dat");
  // Under the leak checker, its report of suppressed leaks would add lines
  // to standard error; the bench's own lines are what is compared.
  std::string cmd = "cd ";
  cmd += ShellQuote(dir.string());
  cmd += " && LSAN_OPTIONS=print_suppressions=0 ";
  cmd += ShellQuote(kReplay);
  for (const auto& a : args) {
    cmd += ' ';
    cmd += ShellQuote(a);
  }
  cmd += " >stdout.txt 2>stderr.txt";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadFile(dir / "stdout.txt");
  r.err = ReadFile(dir / "stderr.txt");
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return r;
}

// The top-level fields of one dump line, each value as its raw JSON text.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::size_t i = 1;
  while (i < line.size() && line[i] == '"') {
    const std::size_t key_end = line.find('"', i + 1);
    if (key_end == std::string::npos || key_end + 1 >= line.size()) break;
    const std::string key = line.substr(i + 1, key_end - i - 1);
    std::size_t j = key_end + 2;  // past `":`
    const std::size_t start = j;
    int depth = 0;
    bool in_string = false;
    for (; j < line.size(); ++j) {
      const char c = line[j];
      if (in_string) {
        if (c == '\\') {
          ++j;
        } else if (c == '"') {
          in_string = false;
        }
      } else if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    out[key] = line.substr(start, j - start);
    i = j + 1;
  }
  return out;
}

struct Case {
  std::string name;
  std::string hisc, hisc_after;
  std::vector<long long> shots;
  long long frames = -1;
  std::vector<std::string> stderr_lines;
};

Case ReadCase(const std::string& name) {
  Case c;
  c.name = name;
  for (const auto& line : Lines(ReadFile(kGolden / (name + ".script")))) {
    auto value = [&](const std::string& key) -> std::optional<std::string> {
      const std::string prefix = "# " + key + ": ";
      if (line.rfind(prefix, 0) != 0) return std::nullopt;
      return line.substr(prefix.size());
    };
    if (auto v = value("hisc")) c.hisc = *v;
    if (auto v = value("hisc-after")) c.hisc_after = *v;
    if (auto v = value("frames")) c.frames = std::stoll(*v);
    if (auto v = value("stderr")) c.stderr_lines.push_back(*v);
    if (auto v = value("shots")) {
      std::istringstream in(*v);
      for (long long f; in >> f;) c.shots.push_back(f);
    }
  }
  return c;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kGolden)) {
    if (e.path().extension() == ".script") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Hex(const std::uint8_t* p) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p[0], p[1], p[2]);
  return buf;
}

// Compares a shot with its reference; on a difference writes CASE-F-diff.png
// (differing pixels red over a dimmed reference) into the run's folder.
void ComparePng(const fs::path& reference, const fs::path& actual, const fs::path& diff_path,
                const std::string& what) {
  const auto read_want = ReadPng(reference.string());
  ASSERT_TRUE(read_want) << what << ": reference: " << read_want.error();
  const auto read_got = ReadPng(actual.string());
  ASSERT_TRUE(read_got) << what << ": shot: " << read_got.error();
  const RgbImage& want = *read_want;
  const RgbImage& got = *read_got;
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  long differing = 0;
  std::size_t first = 0;
  RgbImage diff = want;
  for (std::size_t i = 0; i < want.rgb.size(); i += 3) {
    const bool same = std::equal(&want.rgb[i], &want.rgb[i] + 3, &got.rgb[i]);
    if (!same && differing++ == 0) first = i;
    diff.rgb[i] = same ? static_cast<std::uint8_t>(want.rgb[i] / 4) : 255;
    diff.rgb[i + 1] = same ? static_cast<std::uint8_t>(want.rgb[i + 1] / 4) : 0;
    diff.rgb[i + 2] = same ? static_cast<std::uint8_t>(want.rgb[i + 2] / 4) : 0;
  }
  if (differing == 0) return;
  (void)WritePng(diff, diff_path.string());  // the diff is a help, not the test
  const std::size_t px = first / 3;
  ADD_FAILURE() << what << ": " << differing << " pixels differ, the first at (" << px % want.width << ", "
                << px / want.width << "): expected " << Hex(&want.rgb[first]) << ", got "
                << Hex(&got.rgb[first]) << "; diff image " << diff_path.string();
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesItsExpectations) {
  const Case c = ReadCase(GetParam());
  const fs::path dir = kOut / c.name;
  std::vector<std::string> args = {(kGolden / (c.name + ".script")).string(), "--dump", "dump.jsonl"};
  for (long long f : c.shots) {
    args.push_back("--shot");
    args.push_back(std::to_string(f) + ":" + c.name + "-" + std::to_string(f) + ".png");
  }
  const RunResult r = RunIn(dir, args, c.hisc.empty() ? fs::path{} : kGolden / c.hisc);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.err), c.stderr_lines);

  // The dump, by frame.
  std::map<long long, std::map<std::string, std::string>> dump;
  long long expected_frame = 1;
  for (const auto& line : Lines(ReadFile(dir / "dump.jsonl"))) {
    auto fields = Fields(line);
    const long long frame = std::stoll(fields["frame"]);
    ASSERT_EQ(frame, expected_frame) << c.name << ": the dump skips or repeats a frame";
    ++expected_frame;
    dump[frame] = std::move(fields);
  }
  if (c.frames >= 0) {
    EXPECT_EQ(static_cast<long long>(dump.size()), c.frames) << c.name << ": frames run";
  }

  const auto expected = Lines(ReadFile(kGolden / (c.name + ".expected")));
  ASSERT_FALSE(expected.empty()) << c.name << ".expected is missing or empty";
  for (const auto& line : expected) {
    if (line.empty() || line[0] == '#') continue;
    auto want = Fields(line);
    const long long frame = std::stoll(want["frame"]);
    ASSERT_TRUE(dump.count(frame)) << c.name << ": frame " << frame << " did not run";
    for (const auto& [key, value] : want) {
      const auto& got = dump[frame];
      const auto it = got.find(key);
      ASSERT_TRUE(it != got.end()) << c.name << ": frame " << frame << " has no field " << key;
      // The first difference ends the comparison: later ones usually follow from it.
      ASSERT_EQ(it->second, value) << c.name << ": first difference at frame " << frame << ", field " << key;
    }
  }

  if (!c.hisc_after.empty()) {
    EXPECT_EQ(ReadFile(dir / "hisc.dat"), ReadFile(kGolden / c.hisc_after))
        << c.name << ": hisc.dat after the run";
  }
  for (long long f : c.shots) {
    const std::string png = c.name + "-" + std::to_string(f) + ".png";
    ComparePng(kGolden / png, dir / png, dir / (c.name + "-" + std::to_string(f) + "-diff.png"),
               c.name + " frame " + std::to_string(f));
  }
}

// Only shot frames are drawn; --timedemo draws every frame. Both runs must
// leave the same dump, shots, table and error lines.
TEST_P(Golden, BlindFramesChangeNothingADrawnRunShows) {
  const Case c = ReadCase(GetParam());
  std::vector<std::string> args = {(kGolden / (c.name + ".script")).string(), "--dump", "dump.jsonl"};
  for (long long f : c.shots) {
    args.push_back("--shot");
    args.push_back(std::to_string(f) + ":" + std::to_string(f) + ".png");
  }
  const fs::path hisc = c.hisc.empty() ? fs::path{} : kGolden / c.hisc;
  const fs::path blind = kOut / (c.name + "-blind"), drawn = kOut / (c.name + "-drawn");
  const RunResult a = RunIn(blind, args, hisc);
  args.push_back("--timedemo");
  const RunResult b = RunIn(drawn, args, hisc);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.err, b.err);
  const std::string dump = ReadFile(blind / "dump.jsonl");
  EXPECT_FALSE(dump.empty());
  EXPECT_TRUE(dump == ReadFile(drawn / "dump.jsonl")) << c.name << ": the dumps differ";
  EXPECT_EQ(ReadFile(blind / "hisc.dat"), ReadFile(drawn / "hisc.dat"));
  for (long long f : c.shots) {
    const std::string png = std::to_string(f) + ".png";
    EXPECT_TRUE(ReadFile(blind / png) == ReadFile(drawn / png)) << c.name << ": shot of frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Replays, Golden, ::testing::ValuesIn(CaseNames()), [](const auto& info) {
  std::string n = info.param;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
});

// A shot of a frame that cannot draw shows the last frame that could, drawn
// for it though no shot asks for that frame; the same picture as when every
// frame is drawn, and not a black one.
TEST(ReplayOutput, AShotOfAFrameThatCannotDrawShowsTheLastOneDrawn) {
  fs::create_directories(kOut);
  const fs::path script = kOut / "nodraw-run.script";
  std::ofstream(script, std::ios::binary) << "seed 3\n40 nodraw\n41 nodraw\n42 end\n";
  const fs::path blind = kOut / "nodraw-run-blind", drawn = kOut / "nodraw-run-drawn";
  const RunResult a = RunIn(blind, {script.string(), "--shot", "41:shot.png"});
  const RunResult b = RunIn(drawn, {script.string(), "--shot", "41:shot.png", "--timedemo"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(ReadFile(blind / "shot.png") == ReadFile(drawn / "shot.png"));
  const auto shot = ReadPng((blind / "shot.png").string());
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_TRUE(std::any_of(shot->rgb.begin(), shot->rgb.end(), [](std::uint8_t v) { return v != 0; }))
      << "the intro's logo should show";
}

// The dump on standard output comes before the timedemo line; a shot whose
// frame never ran, or that cannot be written, makes the status 1.
TEST(ReplayOutput, DumpToStdoutTimedemoLineAndMissedShots) {
  const fs::path dir = kOut / "output";
  fs::create_directories(kOut);
  const fs::path script = kOut / "output.script";
  std::ofstream(script, std::ios::binary) << "3 down\n";
  RunResult r = RunIn(dir, {script.string(), "--dump", "-", "--timedemo"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i + 1) + ",", 0), 0u);
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(3 frames in [0-9]+\.[0-9]+ s, [0-9]+\.[0-9]+ fps)")))
      << lines[3];
  EXPECT_TRUE(fs::exists(dir / "hisc.dat")) << "the shut-down writes the table";

  r = RunIn(dir, {script.string(), "--shot", "9:late.png", "--shot", "1:no/such/folder/x.png", "--shot",
                  "3:ok.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "error: ファイルが見つかりません.\n"  // no hisc.dat at the start
            "cannot write shot \"no/such/folder/x.png\": No such file or directory\n"
            "shot \"late.png\" not taken: frame 9 did not run\n");
  EXPECT_TRUE(fs::exists(dir / "ok.png"));
}

// Unusable command lines and scripts stop before anything runs: exit status
// 2, one line on standard error (for a wrong option, followed by the usage),
// and no file written (not even hisc.dat).
struct Refused {
  std::string script;  // written to bad.script unless empty
  std::vector<std::string> args;
  std::string message;
};

class RefusedRuns : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRuns, ExitTwoWithOneLineAndNoFiles) {
  const Refused& p = GetParam();
  // A folder and script of its own: CTest may run the rows side by side.
  std::string row = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(row.begin(), row.end(), '/', '-');
  const fs::path dir = kOut / ("refused-" + row);
  const fs::path script = kOut / ("refused-" + row + ".script");
  fs::create_directories(kOut);
  if (!p.script.empty()) std::ofstream(script, std::ios::binary) << p.script;
  std::vector<std::string> args;
  for (const auto& a : p.args) args.push_back(a == "SCRIPT" ? script.string() : a);
  const RunResult r = RunIn(dir, args);
  EXPECT_EQ(r.status, 2);
  const bool option = p.message.rfind("potamop-replay: ", 0) == 0;
  EXPECT_EQ(r.err, p.message + "\n" + (option ? Usage() : ""));
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::is_empty(dir)) << "a refused run wrote a file";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRuns,
    ::testing::Values(
        Refused{"seed 1\n1 move 0 0\n2 jump\n",
                {"SCRIPT", "--dump", "d.jsonl", "--shot", "1:a.png"},
                "script line 3: unknown event \"jump\""},
        Refused{"2 down\n1 down\n",
                {"SCRIPT", "--dump", "d.jsonl"},
                "script line 2: frame 1 comes after frame 2"},
        Refused{"1 down\nlag 5\n",
                {"SCRIPT", "--timedemo"},
                "script line 2: header directive \"lag\" after a timed line"},
        Refused{"",
                {"missing.script", "--dump", "d.jsonl"},
                "cannot read script \"missing.script\": No such file or directory"},
        Refused{"1 end\n",
                {"SCRIPT", "--dump", "d.jsonl", "--verbose"},
                "potamop-replay: unknown option \"--verbose\""},
        Refused{
            "1 end\n",
            {"SCRIPT", "--shot", "x.png"},
            "potamop-replay: bad --shot \"x.png\", expected FRAME:FILE.png with FRAME from 1 to 2147483647"},
        Refused{"1 end\n",
                {"SCRIPT", "--dump", "no/such/folder/d.jsonl"},
                "cannot write dump \"no/such/folder/d.jsonl\": No such file or directory"}),
    [](const auto& info) { return testing::ParamName(info.param.message); });

}  // namespace
}  // namespace potamop::replay
