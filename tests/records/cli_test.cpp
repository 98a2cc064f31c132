// Records made by potamop-replay from the golden games, proved by
// potamop-replay --verify in either form (packed, and unpacked as the
// browser's game writes them); tampered and broken files; the bound on the
// records kept.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/png_io.h"
#include "records/format.h"
#include "records/store.h"
#include "records/verify.h"
#include "scores/high_scores.h"

namespace potamop::records {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = POTAMOP_GOLDEN_DIR;
const fs::path kOut = POTAMOP_RECORDS_OUT_DIR;
const std::string kReplay = POTAMOP_REPLAY_EXE;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs potamop-replay in `dir` with `args`.
Ran Replay(const fs::path& dir, const std::string& args) {
  const std::string cmd =
      "cd " + Quoted(dir) + " && " + Quoted(kReplay) + " " + args + " >stdout.txt 2>stderr.txt";
  const int rc = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = Slurp(dir / "stdout.txt");
  r.err = Slurp(dir / "stderr.txt");
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return r;
}

fs::path Fresh(const std::string& name) {
  const fs::path dir = kOut / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> RecordsIn(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir / "replays")) return names;
  for (const auto& e : fs::directory_iterator(dir / "replays")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Plays a golden script in a fresh folder with its table; returns the folder.
fs::path PlayGolden(const std::string& script, const std::string& hisc, const std::string& folder) {
  const fs::path dir = Fresh(folder);
  fs::copy_file(kGolden / hisc, dir / "hisc.dat");
  const Ran r = Replay(dir, Quoted(kGolden / (script + ".script")));
  EXPECT_EQ(r.status, 0) << r.err;
  return dir;
}

TEST(RecordsCliTest, GoldenGamesKeepRecordsThatProveTheirScoreAndStamp) {
  const struct {
    const char* script;
    const char* hisc;
    std::vector<std::string> records;  // a game abandoned by Alt+Up keeps none
  } cases[] = {
      {"game-over-stamp", "hisc-negative.dat", {"20270101-005753-32.pmr"}},
      {"ranking-today", "hisc-today.dat", {"20261216-184535-33.pmr", "20261216-184614-0.pmr"}},
      {"whole-game", "hisc-low.dat", {"20261216-210021-167.pmr"}},
      {"keys", "hisc-sample.dat", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const fs::path dir = PlayGolden(c.script, c.hisc, std::string("golden-") + c.script);
    ASSERT_EQ(RecordsIn(dir), c.records);
    if (c.records.empty()) continue;
    HighScoreTable table;
    ParseHighScores(table, Slurp(dir / "hisc.dat"));
    const std::string before = Slurp(dir / "hisc.dat");
    std::string args;
    for (const std::string& n : c.records) args += " replays/" + n;
    const Ran r = Replay(dir, "--verify" + args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t lines = 0;
    for (const std::string& n : c.records) {
      const auto info = ParseRecordFileName(n);
      ASSERT_TRUE(info);
      const std::string stamp = FormatStamp(info->time);
      const std::string line = "{\"file\":\"replays/" + n +
                               "\",\"verified\":true,\"score\":" + std::to_string(info->score) +
                               ",\"frames\":";
      const auto at = r.out.find(line);
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_TRUE(
          std::regex_search(r.out.substr(at, r.out.find('\n', at) - at),
                            std::regex(",\"frames\":[0-9]+,\"stamp\":\"" + stamp +
                                       "\",\"rules\":\"potamop-rules-1\",\"digest\":\"[0-9a-f]{64}\"\\}$")))
          << r.out;
      const std::string digest = IdentifyRecord(Slurp(dir / "replays" / n), kMaxFrames).digest;
      EXPECT_NE(r.out.find(",\"digest\":\"" + digest + "\"}", at), std::string::npos) << digest;
      ++lines;
      // Its unpacked form proves the same game: the same line but the file.
      const base::Result<std::string> unpacked = UnpackRecordFile(Slurp(dir / "replays" / n), kMaxFrames);
      ASSERT_TRUE(unpacked) << unpacked.error();
      Spit(dir / (n + ".unpacked"), *unpacked);
      const Ran u = Replay(dir, n + ".unpacked");
      EXPECT_EQ(u.status, 0) << u.err;  // played back as a record
      const Ran v = Replay(dir, "--verify " + n + ".unpacked");
      EXPECT_EQ(v.status, 0) << v.err;
      const std::string packed_line = r.out.substr(at + line.size(), r.out.find('\n', at) - at - line.size());
      EXPECT_EQ(v.out, "{\"file\":\"" + n + ".unpacked\",\"verified\":true,\"score\":" +
                           std::to_string(info->score) + ",\"frames\":" + packed_line + "\n");
      // A game that entered the table: hisc.dat got the same score and stamp.
      bool found = false;
      for (int place = 1; place <= kPlaces; ++place) {
        found |= table.Scores[place] == info->score && table.Stamps[place] == stamp;
      }
      if (info->score > 0) {
        EXPECT_TRUE(found) << n;
      }
    }
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(lines));
    // Proving writes nothing.
    EXPECT_EQ(Slurp(dir / "hisc.dat"), before);
    EXPECT_EQ(RecordsIn(dir), c.records);
  }
}

TEST(RecordsCliTest, ARecordPlayedBackShowsTheFramesOfItsGame) {
  // The golden game's frame 3500 is the record's frame 3499 (the game's
  // set-up came at script frame 2): 16 frames into the overlay.
  const fs::path dir = PlayGolden("game-over-stamp", "hisc-negative.dat", "played-back");
  const std::string hisc = Slurp(dir / "hisc.dat");
  const Ran r = Replay(dir, "replays/20270101-005753-32.pmr --shot 3499:overlay.png");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shot = ReadPng((dir / "overlay.png").string());
  ASSERT_TRUE(shot) << shot.error();
  const auto golden = ReadPng((kGolden / "game-over-stamp-3500.png").string());
  ASSERT_TRUE(golden) << golden.error();
  EXPECT_TRUE(shot->rgb == golden->rgb);
  // Playing back reads and writes no table and keeps no record.
  EXPECT_EQ(Slurp(dir / "hisc.dat"), hisc);
  EXPECT_EQ(RecordsIn(dir).size(), 1u);
}

TEST(RecordsCliTest, ExitStatusesOfProvedFailedAndUnreadableRecords) {
  const fs::path dir = PlayGolden("whole-game", "hisc-low.dat", "statuses");
  const std::string good = Slurp(dir / "replays" / "20261216-210021-167.pmr");
  // The score in the plain header: magic, version, rules, frames.
  std::string score = good;
  score[8 + 2 + 1 + 15 + 4] ^= 1;
  Spit(dir / "score.pmr", score);
  Spit(dir / "cut.pmr", good.substr(0, good.size() / 2));
  Spit(dir / "magic.pmr", "PK" + good.substr(2));
  std::string version = good;
  version[8] = 9;
  Spit(dir / "version.pmr", version);
  std::string frames = good;
  frames.replace(8 + 2 + 1 + 15, 4, "\xff\xff\xff\x7f");
  Spit(dir / "frames.pmr", frames);
  fs::copy_file(dir / "replays" / "20261216-210021-167.pmr", dir / "good.pmr");

  Ran r = Replay(dir, "--verify good.pmr");
  EXPECT_EQ(r.status, 0);
  r = Replay(dir, "--verify good.pmr score.pmr");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("{\"file\":\"score.pmr\",\"verified\":false,\"frame\":"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"reason\":\"the score is 167, the record says 166\"}"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  for (const char* bad : {"cut.pmr", "magic.pmr", "version.pmr", "frames.pmr", "missing.pmr"}) {
    SCOPED_TRACE(bad);
    r = Replay(dir, std::string("--verify score.pmr ") + bad + " good.pmr");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(std::string("error: ") + bad + ": [^\n]+\n"))) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;  // nothing for the bad file
  }
  r = Replay(dir, "--verify");
  EXPECT_EQ(r.status, 2);
}

TEST(RecordsCliTest, ARecordThatCannotBeWrittenCostsOneLineAndNothingElse) {
  const fs::path dir = Fresh("blocked");
  fs::copy_file(kGolden / "hisc-negative.dat", dir / "hisc.dat");
  Spit(dir / "replays", "a file in the way");
  const Ran r = Replay(dir, Quoted(kGolden / "game-over-stamp.script"));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.err, std::regex("potamop: game record not kept: [^\n]+\n"))) << r.err;
  EXPECT_EQ(Slurp(dir / "hisc.dat"), Slurp(kGolden / "hisc-negative-after.dat"));
}

TEST(RecordsCliTest, ManyGamesLeaveTheTablesRecordsAndTheFiftyLatest) {
  // 70 games, each left to run out and followed by the next (Alt+Up), over
  // a table of negative scores. The first ten soak a little with the rag in
  // the corner and fill the table; the other sixty keep the rag out of
  // reach, score 0 and enter no table. Kept: the first ten (the table's)
  // and the fifty latest; games 11 to 20 are removed.
  const fs::path dir = Fresh("many");
  fs::copy_file(kGolden / "hisc-negative.dat", dir / "hisc.dat");
  std::string script = "seed 99\nclock 2026-12-16 08:00:00\nlag 16\n1 move 0 0\n2 key UP alt\n";
  const int games = 70, frames_per_game = 6000;  // a game runs out within about 5,000 frames
  for (int g = 1; g < games; ++g) {
    const int at = 2 + g * frames_per_game;
    if (g == 10) script += std::to_string(at) + " move 0 -500\n";
    script += std::to_string(at) + " key UP alt\n";
  }
  script += std::to_string(2 + games * frames_per_game) + " end\n";
  Spit(dir / "many.script", script);
  const Ran r = Replay(dir, "many.script");
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> kept = RecordsIn(dir);  // sorted by name: by time
  ASSERT_EQ(kept.size(), 60u);
  HighScoreTable table;
  ParseHighScores(table, Slurp(dir / "hisc.dat"));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto info = ParseRecordFileName(kept[i]);
    ASSERT_TRUE(info) << kept[i];
    bool in_table = false;
    for (int place = 1; place <= kPlaces; ++place) {
      in_table |= table.Scores[place] == info->score && table.Stamps[place] == FormatStamp(info->time);
    }
    EXPECT_EQ(in_table, i < 10) << kept[i];
    if (i >= 10) {
      EXPECT_EQ(info->score, 0) << kept[i];
    }
  }
  // The first record left after the table's games is game 21's: two games
  // of 6000 frames of 16 ms lie about 192 s apart.
  const auto first_recent = ParseRecordFileName(kept[10]), last_of_table = ParseRecordFileName(kept[9]);
  EXPECT_GE((first_recent->time.hour * 60 + first_recent->time.minute) -
                (last_of_table->time.hour * 60 + last_of_table->time.minute),
            10 * 6000 * 16 / 60000);
}

}  // namespace
}  // namespace potamop::records
