// The ten-place high-score table and its file hisc.dat.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace potamop {

inline constexpr int kPlaces = 10;  // places in the high-score table

// Places 1..10 plus the overflow place 11; index 0 is unused.
struct HighScoreTable {
  std::array<std::int32_t, kPlaces + 2> Scores{};
  std::array<std::string, kPlaces + 2> Stamps{};
};

inline constexpr const char* kHighScoreFile = "hisc.dat";

// A file error with the code the player's message comes from.
class FileError : public std::runtime_error {
 public:
  FileError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Code of the error raised by a score that is not a number.
inline constexpr int kNotANumber = 106;

// The error for an operating-system error number (errno) as the player
// reads it: 2, 3, 4 or 5 with their Japanese messages for the common causes,
// otherwise code n with "I/O エラー (n)". The message is chosen from the
// error number, so EIO (5) shows as "I/O エラー (5)", not as access denied.
FileError FileErrorFromErrno(int err);

// The stamp "yy/mm/dd hh:mm" of a local date and time.
std::string FormatStamp(const DateTime& t);

// Reads places 1..10 from `path`; throws FileError on failure, keeping the
// places read before it. Only a regular file is read, directly or through
// links; anything else is access denied, and is never opened. Returns false
// when `stop`, asked between chunks of the file, cut the reading short.
bool LoadHighScores(HighScoreTable& table, const std::string& path = kHighScoreFile,
                    const std::function<bool()>& stop = {});
// The same reading over the bytes of a whole hisc.dat held in memory; throws
// FileError(kNotANumber) on a bad score.
void ParseHighScores(HighScoreTable& table, std::string_view bytes);
// The 20 lines of hisc.dat for places 1..10, each ending in CR LF.
std::string FormatHighScores(const HighScoreTable& table);
// Writes places 1..10 to `path`, replacing the old file only once the new one
// is safely on disk, keeping its owner, group and mode; throws FileError on
// failure. Anything but a regular file at `path` is access denied and stays.
void SaveHighScores(const HighScoreTable& table, const std::string& path = kHighScoreFile);
// When place 10 holds 0, the whole table becomes 10000, 9000, ... 1000.
void FillDefaultScores(HighScoreTable& table);
// Enters score `s` into the table, stamping it with the clock; returns the
// place taken, 0 if none.
std::int32_t InsertScore(HighScoreTable& table, std::int32_t s, Clock& clock);

}  // namespace potamop
