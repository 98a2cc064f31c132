// Fuzz harness for the hisc.dat reader. Any input must read without a crash
// or a hang, fail only with the not-a-number error, and give a table that the
// writer's 20 lines read back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "scores/high_scores.h"

namespace {

[[noreturn]] void Fail(const char* what, int place) {
  std::fprintf(stderr, "hisc fuzz: %s (place %d)\n", what, place);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace potamop;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HighScoreTable table;
  try {
    ParseHighScores(table, bytes);
  } catch (const FileError& e) {
    if (e.Code() != kNotANumber) Fail("unexpected error code", e.Code());
    return 0;
  }
  std::size_t stamp_bytes = 0;
  for (int n = 1; n <= kPlaces; ++n) {
    const std::string& stamp = table.Stamps[n];
    if (stamp.find('\r') != std::string::npos) Fail("stamp holds a CR", n);
    if (stamp.find('\x1a') != std::string::npos) Fail("stamp holds a Ctrl-Z", n);
    stamp_bytes += stamp.size();
  }
  if (stamp_bytes > size) Fail("stamps longer than the file", 0);
  if (table.Scores[kPlaces + 1] != 0 || !table.Stamps[kPlaces + 1].empty()) Fail("place 11 read", 11);

  HighScoreTable back;
  try {
    ParseHighScores(back, FormatHighScores(table));
  } catch (const FileError&) {
    Fail("written table does not read back", 0);
  }
  for (int n = 1; n <= kPlaces; ++n) {
    if (back.Scores[n] != table.Scores[n]) Fail("score changed on the way back", n);
    if (back.Stamps[n] != table.Stamps[n]) Fail("stamp changed on the way back", n);
  }
  return 0;
}
