// The folder of records: names, writing without replacing, the disk bound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "records/store.h"

namespace potamop::records {
namespace {

namespace fs = std::filesystem;

TEST(RecordStoreTest, FileNamesCarryTimeScoreAndNumber) {
  const DateTime t{2026, 12, 16, 9, 30, 12};
  const struct {
    std::int32_t score;
    int n;
    const char* name;
  } cases[] = {{167, 1, "20261216-093012-167.pmr"},
               {0, 2, "20261216-093012-0-2.pmr"},
               {-5, 1, "20261216-093012--5.pmr"},
               {-5, 13, "20261216-093012--5-13.pmr"},
               {2147483647, 1, "20261216-093012-2147483647.pmr"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RecordFileName(t, c.score, c.n), c.name);
    const auto info = ParseRecordFileName(c.name);
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->score, c.score);
    EXPECT_EQ(info->n, c.n);
    EXPECT_EQ(info->time.second, 12);
  }
  for (const char* other :
       {"hisc.dat", ".record-abc123", "20261216-093012-167.pmr.tmp", "20261216-093012-.pmr",
        "20261216-093012-1-1.pmr", "2026121x-093012-1.pmr", "20261216-093012-1-x.pmr"})
    EXPECT_FALSE(ParseRecordFileName(other)) << other;
}

TEST(RecordStoreTest, KeepsTheTablesGamesAndTheFiftyLatest) {
  // 70 games one minute apart from 08:00; the table holds the games of
  // 08:03 (score 3) and 08:05 (score 5) and one score whose stamp no record has.
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) names.push_back(RecordFileName({2026, 12, 16, 8 + i / 60, i % 60, 0}, i));
  names.push_back(RecordFileName({2026, 12, 16, 8, 5, 30}, 5, 2));  // same minute and score: kept too
  names.push_back("notes.txt");
  HighScoreTable table;
  table.Scores[1] = 5;
  table.Stamps[1] = "26/12/16 08:05";
  table.Scores[2] = 3;
  table.Stamps[2] = "26/12/16 08:03";
  table.Scores[3] = 4;
  table.Stamps[3] = "26/12/16 09:59";
  std::reverse(names.begin(), names.end());  // the folder's order means nothing
  std::vector<std::string> removed = RecordsToRemove(names, table);
  std::sort(removed.begin(), removed.end());
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    if (i != 3 && i != 5) expected.push_back(RecordFileName({2026, 12, 16, 8, i, 0}, i));
  }
  // 71 records, 50 latest kept: the oldest 21 are candidates, three of them in the table.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
}

TEST(RecordStoreTest, WritesWholeFilesAndNeverReplacesOne) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("records-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string folder = (dir / "replays").string();
  Record r;
  r.start.state.ScreenState = kGameSetUp;
  InputWriter w(0, 0);
  w.Frame(16);
  r.inputs = w.TakeBytes();
  r.checks = {1};
  r.result = {12, 1, {2026, 12, 16, 9, 30, 12}, "26/12/16 09:30"};
  std::vector<std::string> written;
  for (int i = 0; i < 3; ++i) {
    const auto name = WriteRecordFile(folder, r);
    ASSERT_TRUE(name) << name.error();
    written.push_back(*name);
  }
  EXPECT_EQ(written, (std::vector<std::string>{"20261216-093012-12.pmr", "20261216-093012-12-2.pmr",
                                               "20261216-093012-12-3.pmr"}));
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(files, written);  // no temporary file left

  // A file where the folder should be: a reason, and nothing written.
  std::ofstream(dir / "blocked") << "x";
  const auto blocked = WriteRecordFile((dir / "blocked").string(), r);
  EXPECT_FALSE(blocked);
  EXPECT_NE(blocked.error().find("blocked"), std::string::npos) << blocked.error();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace potamop::records
