// hisc.dat: the reader's rules, the error messages, and saving that never
// loses the previous table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "scores/high_scores.h"
#include "tests/support/files.h"

namespace potamop {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;
using Place = std::pair<std::int32_t, std::string>;

// What a place holds before reading, so places the reader never reached show.
const Place kUntouched{7, "old"};

// Fills the overflow place 11 too, so a test can tell whether the reader wrote there.
HighScoreTable UntouchedTable() {
  HighScoreTable t;
  for (int n = 1; n <= kPlaces + 1; ++n) {
    t.Scores[n] = kUntouched.first;
    t.Stamps[n] = kUntouched.second;
  }
  return t;
}

// Each line gets its CR LF, the last one included, as in a saved file.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Lists the bare names in a folder. Comparing them with the expected set shows temporary files
// that a save left behind.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class TempDir : public testing::ScratchDir {
 public:
  TempDir() : ScratchDir("hisc-test") {}
};

// A small tmpfs over an empty folder, for a full disk or a read-only folder.
// Needs the right to mount (root in CI); Mounted() tells.
class Tmpfs {
 public:
  // A failed mount is only recorded, because a constructor cannot skip a test. Callers have to ask
  // Mounted() before they rely on the size limit. Without a mount the folder is an ordinary one on
  // the surrounding disk.
  explicit Tmpfs(const fs::path& dir) : dir_(dir) {
    fs::create_directory(dir_);
    mounted_ = ::mount("potamop-test", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~Tmpfs() {
    // MNT_DETACH takes the mount out of the tree even while something still uses it. Declare a
    // Tmpfs after its TempDir, so that it is destroyed first and the folder is no longer a mount
    // point when the scratch folder goes.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Remounting changes only the flags of the existing mount, so files written before the call stay
  // in place. Write them first, as nothing can be written afterwards.
  bool MakeReadOnly() {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  int error;  // 0, or the FileError code expected
  // Places 1.. as read; the rest are 0 and empty after a clean read, or
  // untouched after an error.
  std::vector<Place> places;
};

// Builds the inputs for the reader. The format behind them: a score line followed by a stamp line
// for each place, where CR ends a line and Ctrl-Z or the end of the data ends the file.
std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  auto add = [&](const char* name, std::string bytes, int error, std::vector<Place> places) {
    cases.push_back({name, std::move(bytes), error, std::move(places)});
  };
  std::vector<Place> defaults;
  std::vector<std::string> default_lines;
  for (int n = 1; n <= 10; ++n) {
    defaults.push_back({(11 - n) * 1000, "00/01/01 00:00"});
    default_lines.push_back(std::to_string((11 - n) * 1000));
    default_lines.push_back("00/01/01 00:00");
  }

  add("Empty", "", 0, {});
  add("FivePlaces", Lines({"5", "a", "4", "b", "3", "c", "2", "d", "1", "e"}), 0,
      {{5, "a"}, {4, "b"}, {3, "c"}, {2, "d"}, {1, "e"}});
  // Reading stops after ten pairs, so the "99" and "extra" lines must neither cause an error nor
  // reach place 11.
  add("TenPlacesThenTrailingDataIgnored", Lines(default_lines) + "99\r\nextra\r\n", 0, defaults);
  {
    // Since LF alone ends no line, the first score is read as 10000 and everything after it counts
    // as the rest of that line and is dropped. The first stamp and all later places are then read
    // at the end of the file, as empty and 0.
    std::string lf;
    for (const auto& l : default_lines) lf += l + "\n";
    add("LfOnlyLeavesAllAfterFirstScoreUnread", lf, 0, {{10000, ""}});
  }
  // Blanks and empty lines before a number are skipped, and "word" after it is dropped with the
  // rest of its line. The stamp line is kept exactly, blanks included.
  add("BlanksAroundScoreAndBlankLinesBefore", "\r\n\r\n  500 word\r\n  stamp kept  \r\n", 0,
      {{500, "  stamp kept  "}});
  add("CrAloneEndsLines", "100\rst\r200\rs2\r", 0, {{100, "st"}, {200, "s2"}});
  add("LoneLfIsStampText", "100\r\na\nb\r\n", 0, {{100, "a\nb"}});
  // The literal is split after \x1a because a hex escape takes in all hex digits that follow, and
  // the "c" and "d" would become part of it. The stamp read so far, "ab", is kept.
  add("CtrlZEndsTheFile",
      "100\r\nab\x1a"
      "cd\r\n200\r\nx\r\n",
      0, {{100, "ab"}});
  add("StampWithoutLineEndAtEnd", "5\r\nlast", 0, {{5, "last"}});
  // Finding only blanks up to the end counts as the end of the file and gives 0, not a number
  // error.
  add("BlanksOnlyReadAsEnd", "  \t \r\n ", 0, {});
  // NUL bytes act as blanks around a number: two are skipped before 12 and one ends it. In the
  // stamp they are ordinary bytes. The length of 22 is needed because the literal starts with a
  // NUL.
  add("NulAndBinaryBytes", std::string("\0\0 12\0junk\r\n\xff\0\x01stamp\r\n", 22), 0,
      {{12, std::string("\xff\0\x01stamp", 8)}});
  add("Stamp300", Lines({"1", std::string(300, 'w')}), 0, {{1, std::string(300, 'w')}});
  // Hex may start with $, x or 0x in either case and fills all 32 bits, so 0XFFFFFFFF reads as -1.
  // Decimal must fit the signed range. The lowest value is written as -2147483647 - 1 below
  // because 2147483648 does not fit an int.
  add("NumberForms",
      Lines({"$10", "", "x1f",         "", "X1F",        "", "0x7fffffff", "", "0XFFFFFFFF", "",
             "+42", "", "-2147483648", "", "2147483647", "", "007",        "", "-0",         ""}),
      0,
      {{16, ""},
       {31, ""},
       {31, ""},
       {2147483647, ""},
       {-1, ""},
       {42, ""},
       {-2147483647 - 1, ""},
       {2147483647, ""},
       {7, ""},
       {0, ""}});
  // Only the first 32 bytes of a long run are the number; the rest of the
  // run goes with the rest of the line.
  add("LongRunCutAt32", Lines({std::string(32, '0') + "5zz", "s"}), 0, {{0, "s"}});
  // Cut to 32 digits the number is still far too large for 32 bits, so it fails with 106 before
  // anything is stored.
  add("LongRunOverflowsIn32", Lines({std::string(33, '1'), "s"}), 106, {});

  for (const char* bad : {"12abc", "2147483648", "-2147483649", "$100000000", "-$10", "+$1", "0x", "$", "+",
                          "-", "1.5", "1,000", "\x80", "\xef\xbc\x91", "0x1g"}) {
    // The bad text is the score of place 2. Place 1 was stored before the error and stays, while
    // places 2 and 3 must keep their old content.
    cases.push_back({"BadNumber", Lines({"1", "A", bad, "B", "3", "C"}), 106, {{1, "A"}}});
  }
  return cases;
}

// Places listed in the case must match exactly. What the others should hold depends on the
// outcome: a clean read clears them to 0 and an empty stamp, an error leaves them as they were.
void ExpectTable(const HighScoreTable& t, const ReadCase& c, const std::string& how) {
  for (int n = 1; n <= kPlaces; ++n) {
    Place want = c.error ? kUntouched : Place{0, ""};
    if (n <= static_cast<int>(c.places.size())) want = c.places[n - 1];
    EXPECT_EQ(t.Scores[n], want.first) << how << " place " << n;
    EXPECT_EQ(t.Stamps[n], want.second) << how << " place " << n;
  }
  EXPECT_EQ(t.Scores[11], kUntouched.first) << how << ": place 11 is never read";
}

// Sends the same bytes through LoadHighScores and ParseHighScores and expects the same error code
// and the same table, including the part filled before an error.
TEST(HiscReader, ReadsEveryCaseFromFileAndFromMemoryAlike) {
  TempDir dir;
  int i = 0;
  for (const ReadCase& c : ReadCases()) {
    // Several cases share the name "BadNumber", so the running number tells them apart. It is
    // increased only on the next line, which gives the file the same number.
    const std::string how = std::string(c.name) + " #" + std::to_string(i);
    const fs::path file = dir.Path() / ("case" + std::to_string(i++) + ".dat");
    WriteFile(file, c.bytes);
    HighScoreTable from_file = UntouchedTable();
    HighScoreTable from_memory = UntouchedTable();
    int file_error = 0;
    int memory_error = 0;
    try {
      LoadHighScores(from_file, file.string());
    } catch (const FileError& e) {
      file_error = e.Code();
      if (file_error == 106) {
        EXPECT_STREQ(e.what(), "入力値が数値ではありません");
      }
    }
    try {
      ParseHighScores(from_memory, c.bytes);
    } catch (const FileError& e) {
      memory_error = e.Code();
    }
    EXPECT_EQ(file_error, c.error) << how;
    EXPECT_EQ(memory_error, c.error) << how;
    ExpectTable(from_file, c, how + " (file)");
    ExpectTable(from_memory, c, how + " (memory)");
  }
}

// Stamps far longer than the reader's chunks, a line end split between two
// chunks, and a Ctrl-Z deep in the file.
TEST(HiscReader, ReadsManyMegabyteStampsWhole) {
  TempDir dir;
  // "1", CR and LF take 3 bytes, and with the 65532 of the stamp that makes 65535. The CR after it
  // is byte 65536, and its LF opens the next chunk.
  const std::string first(65532, 'a');  // its CR is the last byte of a 64 KiB chunk
  std::string huge(6 * 1024 * 1024, 'b');
  // Puts a digit at every 4099th byte, a step that does not divide the chunk size. A lost,
  // repeated or swapped chunk then changes the content, which a run of equal letters would hide.
  for (std::size_t i = 0; i < huge.size(); i += 4099) huge[i] = static_cast<char>('0' + i % 10);
  const fs::path file = dir.Path() / "hisc.dat";
  WriteFile(file, Lines({"1", first, "2", huge, "3", "c"}) + "\x1a" + Lines({"4", "d"}));
  HighScoreTable t = UntouchedTable();
  LoadHighScores(t, file.string());
  EXPECT_EQ(t.Scores[1], 1);
  // Compared inside EXPECT_TRUE so that a failure does not print the whole stamp, which for place
  // 2 is 6 MiB.
  EXPECT_TRUE(t.Stamps[1] == first);
  EXPECT_EQ(t.Scores[2], 2);
  EXPECT_EQ(t.Stamps[2].size(), huge.size());
  EXPECT_TRUE(t.Stamps[2] == huge);
  EXPECT_EQ(t.Scores[3], 3);
  EXPECT_EQ(t.Stamps[3], "c");
  // The pair "4", "d" comes after the Ctrl-Z, so place 4 must be cleared and not read.
  EXPECT_EQ(t.Scores[4], 0);
  EXPECT_EQ(t.Stamps[4], "");
}

TEST(FileErrors, MapErrnoToTheMessagesAPlayerReads) {
  // EIO and the access errors both end up with code 5, so the code alone cannot tell them apart;
  // only the text does. An errno without a message of its own keeps its number and shows it in the
  // general I/O text.
  const struct {
    int err;
    int code;
    const char* box;  // as the error box shows it
  } cases[] = {
      {ENOENT, 2, "ファイルが見つかりません."},
      {ENOTDIR, 3, "不正なファイル名です."},
      {ENAMETOOLONG, 3, "不正なファイル名です."},
      {ELOOP, 3, "不正なファイル名です."},
      {EMFILE, 4, "オープンしたファイルが多すぎます."},
      {ENFILE, 4, "オープンしたファイルが多すぎます."},
      {EACCES, 5, "ファイルへのアクセスが拒否されました."},
      {EPERM, 5, "ファイルへのアクセスが拒否されました."},
      {EROFS, 5, "ファイルへのアクセスが拒否されました."},
      {EISDIR, 5, "ファイルへのアクセスが拒否されました."},
      {EIO, 5, "I/O エラー (5)"},
      {ENOSPC, 28, "I/O エラー (28)"},
  };
  for (const auto& c : cases) {
    const FileError e = FileErrorFromErrno(c.err);
    EXPECT_EQ(e.Code(), c.code) << c.err;
    EXPECT_EQ(ErrorBoxText(e.what()), c.box) << c.err;
  }
}

// Gives the code of the FileError, or 0 when the load succeeds. Other exceptions pass through and
// fail the test.
int LoadError(const std::string& path) {
  HighScoreTable t;
  try {
    LoadHighScores(t, path);
  } catch (const FileError& e) {
    return e.Code();
  }
  return 0;
}

TEST(HiscReader, FailsToOpenWithTheMappedCode) {
  TempDir dir;
  const fs::path d = dir.Path();
  WriteFile(d / "plain", "1\r\n");
  fs::create_directory(d / "folder");
  // A link that points to itself, which makes the open fail with ELOOP.
  fs::create_symlink("loop", d / "loop");
  EXPECT_EQ(LoadError((d / "missing.dat").string()), 2);
  // Uses a regular file as if it were a folder, which gives ENOTDIR and not "file not found".
  EXPECT_EQ(LoadError((d / "plain" / "hisc.dat").string()), 3);
  EXPECT_EQ(LoadError((d / "loop").string()), 3);
  EXPECT_EQ(LoadError((d / "folder").string()), 5);  // opens, then the read fails
}

TEST(HiscReader, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempDir dir;
  const fs::path file = dir.Path() / "hisc.dat";
  WriteFile(file, "1\r\n");
  ::chmod(file.c_str(), 0);
  EXPECT_EQ(LoadError(file.string()), 5);
}

// A table with values that are awkward to store: a negative score, a long stamp, an empty one, and
// one with blanks, LF and a NUL. No stamp holds a CR or Ctrl-Z, since the reader would end the
// line or the file there and the round trip could not match.
HighScoreTable SampleTable() {
  HighScoreTable t;
  for (int n = 1; n <= kPlaces; ++n) {
    t.Scores[n] = (11 - n) * 1000;
    // n % 10 keeps the minute at two digits: place 1 gets "09:31" and place 10 gets "09:30".
    t.Stamps[n] = "26/12/16 09:3" + std::to_string(n % 10);
  }
  t.Scores[4] = -25;
  t.Stamps[2] = std::string(300, 'x');
  t.Stamps[5] = "";
  t.Stamps[6] = std::string(" a\nb\xff\0 ", 7);
  t.Scores[11] = 123456;  // the overflow place is never written
  t.Stamps[11] = "never";
  return t;
}

TEST(HiscWriter, WritesTwentyCrLfLinesAndReadsBackByteExact) {
  TempDir dir;
  const fs::path file = dir.Path() / "hisc.dat";
  WriteFile(file, "old contents");
  ::chmod(file.c_str(), 0640);
  const HighScoreTable t = SampleTable();
  SaveHighScores(t, file.string());

  std::string want;
  // Builds the expected bytes by hand instead of calling FormatHighScores, so a mistake there
  // cannot hide itself.
  for (int n = 1; n <= kPlaces; ++n) want += std::to_string(t.Scores[n]) + "\r\n" + t.Stamps[n] + "\r\n";
  EXPECT_TRUE(ReadFile(file) == want);
  EXPECT_NE(ReadFile(file).find("-25\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(file).find("123456"), std::string::npos);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640)) << "the player's mode is kept";
  // The finished file must be the only entry; a temporary file left by the save would show up
  // here.
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"hisc.dat"});

  HighScoreTable back;
  LoadHighScores(back, file.string());
  for (int n = 1; n <= kPlaces; ++n) {
    EXPECT_EQ(back.Scores[n], t.Scores[n]) << n;
    EXPECT_EQ(back.Stamps[n], t.Stamps[n]) << n;
  }
}

TEST(HiscWriter, WritesTheDefaultTableInItsTwentyLines) {
  HighScoreTable t;
  FillDefaultScores(t);
  // Spells the whole text out, so a change of the file format fails here even if reader and writer
  // still agree with each other.
  EXPECT_EQ(FormatHighScores(t),
            "10000\r\n00/01/01 00:00\r\n9000\r\n00/01/01 00:00\r\n8000\r\n00/01/01 00:00\r\n"
            "7000\r\n00/01/01 00:00\r\n6000\r\n00/01/01 00:00\r\n5000\r\n00/01/01 00:00\r\n"
            "4000\r\n00/01/01 00:00\r\n3000\r\n00/01/01 00:00\r\n2000\r\n00/01/01 00:00\r\n"
            "1000\r\n00/01/01 00:00\r\n");
}

TEST(HiscWriter, SavingThroughASymlinkReplacesItsTarget) {
  TempDir dir;
  fs::create_directory(dir.Path() / "real");
  WriteFile(dir.Path() / "real" / "scores.dat", "old");
  // The relative target is resolved from the folder of the link, not from the working directory.
  fs::create_symlink("real/scores.dat", dir.Path() / "hisc.dat");
  SaveHighScores(SampleTable(), (dir.Path() / "hisc.dat").string());
  // The save has to follow the link and replace the file behind it. Replacing hisc.dat itself
  // would turn the link into a plain file and leave the old scores in real/.
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "hisc.dat"));
  EXPECT_EQ(ReadFile(dir.Path() / "real" / "scores.dat"), FormatHighScores(SampleTable()));
  EXPECT_EQ(Entries(dir.Path() / "real"), std::set<std::string>{"scores.dat"});
}

// Saves the sample table and gives the code of the FileError, or 0 on success, as LoadError does
// for reading.
int SaveError(const fs::path& file) {
  try {
    SaveHighScores(SampleTable(), file.string());
  } catch (const FileError& e) {
    return e.Code();
  }
  return 0;
}

const std::string kOldFile = Lines({"500", "old stamp"});

// Everything under a folder, as lstat and the bytes of regular files show it.
struct Entry {
  mode_t mode;
  uid_t uid;
  gid_t gid;
  // Tells which device a device node stands for. Inode and times are left out of the entry on
  // purpose of comparison: a file replaced by one with equal owner, mode and bytes counts as
  // unchanged.
  dev_t rdev;
  std::string target_or_bytes;
  bool operator==(const Entry&) const = default;
};
// Uses lstat so that a link is recorded as a link, not as its target. The keys are paths relative
// to the root, found without resolving links.
std::map<std::string, Entry> Snapshot(const fs::path& root) {
  std::map<std::string, Entry> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string content;
    // Only regular files are opened. Opening a FIFO for reading would block until a writer came.
    if (S_ISREG(st.st_mode)) content = ReadFile(e.path());
    if (S_ISLNK(st.st_mode)) content = fs::read_symlink(e.path()).string();
    out[e.path().lexically_relative(root).string()] = {st.st_mode, st.st_uid, st.st_gid, st.st_rdev, content};
  }
  return out;
}

// A socket bound to `path`, closed at once; its node stays.
bool MakeSocketNode(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The >= leaves room for the closing NUL that strcpy adds.
  if (path.string().size() >= sizeof addr.sun_path) return false;
  std::strcpy(addr.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // It is bind that creates the node in the file system, and closing the descriptor does not
  // remove it.
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// hisc.dat as something other than a plain file in the game's folder. The
// game reads it at start and saves at the end; each case checks both
// messages, what the scratch folder holds afterwards, and that nothing
// else in it changed: no device, FIFO or socket is ever opened, written or
// replaced, and a link stays a link.
TEST(HiscOddFiles, OnlyRegularFilesAreReadOrReplaced) {
  ::alarm(60);  // a read that blocks on a FIFO would otherwise hang the test
  const std::string denied = "ファイルへのアクセスが拒否されました.";
  const std::string table = FormatHighScores(SampleTable());
  const std::string old = Lines({"777", "old"});
  struct Case {
    const char* name;
    // Makes hisc.dat in `game` (and whatever it leads to in `other`);
    // false to skip the case.
    std::function<bool(const fs::path& game, const fs::path& other)> make;
    std::string load_message;  // "" for none
    std::string save_message;
    // What changed in the scratch folder: path -> new bytes of a regular file.
    std::map<std::string, std::string> changed;
  };
  // Three outcomes are expected. Links that lead to a regular file are read and saved through. A
  // dangling link fails to load, but the save creates its target if the folder exists. Devices,
  // FIFOs, sockets and folders are refused both ways with the access message.
  const Case cases[] = {
      {"LinkToRegularFile",
       [&](const fs::path& game, const fs::path& other) {
         WriteFile(other / "scores.dat", old);
         fs::create_symlink("../other/scores.dat", game / "hisc.dat");
         return true;
       },
       "",
       "",
       {{"other/scores.dat", table}}},
      {"LinkToLinkToRegularFile",
       [&](const fs::path& game, const fs::path& other) {
         WriteFile(other / "scores.dat", old);
         // This relative link is resolved inside `other`, while the one in `game` is absolute, so
         // following the chain needs each step resolved from its own link's folder.
         fs::create_symlink("scores.dat", other / "link");
         fs::create_symlink(other / "link", game / "hisc.dat");
         return true;
       },
       "",
       "",
       {{"other/scores.dat", table}}},
      {"DanglingLink",
       [&](const fs::path& game, const fs::path&) {
         fs::create_symlink("../other/new.dat", game / "hisc.dat");
         return true;
       },
       "ファイルが見つかりません.",
       "",
       {{"other/new.dat", table}}},
      {"DanglingLinkIntoAMissingFolder",
       [&](const fs::path& game, const fs::path&) {
         fs::create_symlink("../other/gone/new.dat", game / "hisc.dat");
         return true;
       },
       "ファイルが見つかりません.",
       "ファイルが見つかりません.",
       {}},
      {"LinkToCharacterDevice",
       [&](const fs::path& game, const fs::path& other) {
         // The null device's numbers, as a node of our own in the scratch folder.
         if (::mknod((other / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
         fs::create_symlink(other / "null", game / "hisc.dat");
         return true;
       },
       denied,
       denied,
       {}},
      {"Fifo",
       [&](const fs::path& game, const fs::path&) {
         return ::mkfifo((game / "hisc.dat").c_str(), 0666) == 0;
       },
       denied,
       denied,
       {}},
      {"LinkToFifo",
       [&](const fs::path& game, const fs::path& other) {
         if (::mkfifo((other / "fifo").c_str(), 0666) != 0) return false;
         fs::create_symlink("../other/fifo", game / "hisc.dat");
         return true;
       },
       denied,
       denied,
       {}},
      {"Socket",
       [&](const fs::path& game, const fs::path&) { return MakeSocketNode(game / "hisc.dat"); },
       denied,
       denied,
       {}},
      {"Folder",
       [&](const fs::path& game, const fs::path&) {
         // The folder is not empty, so it could not be replaced by removing or renaming over it
         // either.
         fs::create_directories(game / "hisc.dat" / "inside");
         return true;
       },
       denied,
       denied,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path game = dir.Path() / "game", other = dir.Path() / "other";
    fs::create_directory(game);
    fs::create_directory(other);
    if (!c.make(game, other)) {
      std::printf("%s: skipped (cannot make the node here; mknod needs root)\n", c.name);
      continue;
    }
    // Taken after the case has built its nodes and before the load, so it covers changes by the
    // load as well as by the save.
    const auto before = Snapshot(dir.Path());
    const fs::path hisc = game / "hisc.dat";

    HighScoreTable t;
    std::string load_message, save_message;
    try {
      LoadHighScores(t, hisc.string());
    } catch (const FileError& e) {
      load_message = ErrorBoxText(e.what());
    }
    try {
      SaveHighScores(SampleTable(), hisc.string());
    } catch (const FileError& e) {
      save_message = ErrorBoxText(e.what());
    }
    EXPECT_EQ(load_message, c.load_message);
    EXPECT_EQ(save_message, c.save_message);

    auto want = before;
    for (const auto& [path, bytes] : c.changed) {
      // Has to be asked before want[path] on the next line, which inserts the missing key.
      const bool created = !want.count(path);
      Entry& e = want[path];
      // The permissions of a new file depend on the umask, so 0644 stands here as a fixed value
      // and the loop below sets the same one in `after`. The file type is still compared.
      if (created) e = {S_IFREG | 0644, ::geteuid(), ::getegid(), 0, ""};
      e.target_or_bytes = bytes;
    }
    auto after = Snapshot(dir.Path());
    for (auto& [path, e] : after) {
      if (!before.count(path)) e.mode = (e.mode & S_IFMT) | 0644;  // whatever the umask made it
    }
    for (const auto& [path, e] : want) {
      // The count check comes first because after[path] would insert an empty entry for a missing
      // path.
      EXPECT_TRUE(after.count(path) && after[path] == e) << path << " is not as it should be";
    }
    // The loop above finds entries that are gone or changed; this one finds entries that should
    // not exist, such as a leftover temporary file.
    for (const auto& [path, e] : after) {
      if (!want.count(path)) ADD_FAILURE() << "new entry " << path;
    }
  }
  ::alarm(0);
}

// Run as root, a save leaves the table to the player who owns it.
TEST(HiscWriter, KeepsTheOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  const fs::path file = dir.Path() / "hisc.dat";
  WriteFile(file, kOldFile);
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  // 0604 is a mode that creating a file would hardly give by itself, so finding it after the save
  // shows that it was carried over.
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  SaveHighScores(SampleTable(), file.string());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // The mask drops the file type bits from st_mode and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadFile(file), FormatHighScores(SampleTable()));
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"hisc.dat"});
}

TEST(HiscWriter, DirectoryInTheWayIsAccessDeniedAndLeavesNoTempFile) {
  TempDir dir;
  fs::create_directories(dir.Path() / "hisc.dat" / "inside");
  EXPECT_EQ(SaveError(dir.Path() / "hisc.dat"), 5);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "hisc.dat" / "inside"));
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"hisc.dat"});
}

TEST(HiscWriter, MissingFolderIsFileNotFound) {
  TempDir dir;
  // The save must not create the missing folder, which the next check confirms.
  EXPECT_EQ(SaveError(dir.Path() / "gone" / "hisc.dat"), 2);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(HiscWriter, ReadOnlyFileStaysUnwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
  TempDir dir;
  const fs::path file = dir.Path() / "hisc.dat";
  WriteFile(file, kOldFile);
  ::chmod(file.c_str(), 0444);
  // The folder is writable, so renaming a new file over this one would succeed. The writer has to
  // respect the file's own read-only mode to give this error.
  EXPECT_EQ(SaveError(file), 5);
  EXPECT_EQ(ReadFile(file), kOldFile);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"hisc.dat"});
}

TEST(HiscWriter, ReadOnlyFolderLeavesTheOldFileByteIdentical) {
  TempDir dir;
  fs::path folder = dir.Path();
  // Held by pointer because only root needs the mount. Declared after `dir`, so it is unmounted
  // before the scratch folder is destroyed.
  std::unique_ptr<Tmpfs> mount;
  if (::geteuid() == 0) {
    // Root passes permission bits; a read-only file system stops it.
    folder = dir.Path() / "mnt";
    mount = std::make_unique<Tmpfs>(folder);
    if (!mount->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The old file has to be written before the remount, after which the file system takes no more
    // writes.
    WriteFile(folder / "hisc.dat", kOldFile);
    ASSERT_TRUE(mount->MakeReadOnly());
  } else {
    WriteFile(folder / "hisc.dat", kOldFile);
    ::chmod(folder.c_str(), 0555);
  }
  EXPECT_EQ(SaveError(folder / "hisc.dat"), 5);
  EXPECT_EQ(ReadFile(folder / "hisc.dat"), kOldFile);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"hisc.dat"});
}

TEST(HiscWriter, FullDiskLeavesTheOldFileByteIdentical) {
  TempDir dir;
  const fs::path folder = dir.Path() / "mnt";
  Tmpfs mount(folder);
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteFile(folder / "hisc.dat", kOldFile);
  HighScoreTable big = SampleTable();
  // SampleTable alone would fit on the small disk, so one stamp is made too large for it.
  big.Stamps[3] = std::string(200 * 1024, 's');  // more than the 64 KiB disk holds
  int code = 0;
  std::string message;
  // SaveError cannot be used here: it saves the plain sample table and drops the message.
  try {
    SaveHighScores(big, (folder / "hisc.dat").string());
  } catch (const FileError& e) {
    code = e.Code();
    message = e.what();
  }
  EXPECT_EQ(code, ENOSPC);
  EXPECT_EQ(message, "I/O エラー (28)");
  // Running out of space in the middle of the save must leave the previous file whole, and the
  // partly written data must be gone from the folder.
  EXPECT_EQ(ReadFile(folder / "hisc.dat"), kOldFile);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"hisc.dat"});
}

}  // namespace
}  // namespace potamop
