// potamop-pass SCORE: prints the check number the game-over screen shows
// next to SCORE, for entering a score on the ranking page by hand.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/game.h"

namespace {

constexpr char kUsage[] =
    "usage: potamop-pass SCORE\n"
    "       potamop-pass --help | --version\n"
    "Prints the check number (Pass) that the game-over screen shows next to\n"
    "SCORE, a decimal number from 0 to 2147483647.\n";

// A plain decimal 0..2147483647: digits only (leading zeros allowed), no
// sign, no spaces.
bool ParseScore(const char* text, std::int32_t& score) {
  if (*text == '\0') return false;
  std::int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return false;
  }
  score = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("potamop-pass " POTAMOP_VERSION);
    return 0;
  }
  std::int32_t score = 0;
  if (argc != 2 || !ParseScore(argv[1], score)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::printf("%d\n", static_cast<int>(potamop::PassCode(score)));
  return 0;
}
