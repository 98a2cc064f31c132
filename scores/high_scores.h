// The ten-place high-score table and its file hisc.dat.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "game/game_state.h"
#include "platform/services.h"

namespace potamop {

inline constexpr const char* kHighScoreFile = "hisc.dat";

// A file error with the code the player's message comes from.
class FileError : public std::runtime_error {
 public:
  FileError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// The stamp "yy/mm/dd hh:mm" of a local date and time.
std::string FormatStamp(const DateTime& t);

// Reads places 1..10 from `path`; throws FileError on failure, keeping the
// places read before it.
void LoadHighScores(HighScoreTable& table, const std::string& path = kHighScoreFile);
// Writes places 1..10 to `path`, replacing the old file only once the new one
// is safely on disk; throws FileError on failure.
void SaveHighScores(const HighScoreTable& table, const std::string& path = kHighScoreFile);
// When place 10 holds 0, the whole table becomes 10000, 9000, ... 1000.
void FillDefaultScores(HighScoreTable& table);
// Enters score `s` into the table, stamping it with the clock; sets NewRank
// to the place taken (the caller zeroes it first).
void InsertScore(GameState& state, std::int32_t s, Clock& clock);

}  // namespace potamop

namespace potamop {
struct FrameContext;
// The ranking board (screen state 2).
void DrawRankingBoard(FrameContext& ctx);
}  // namespace potamop
