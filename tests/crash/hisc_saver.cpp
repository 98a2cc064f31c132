// The process the crash test kills: it reads hisc.dat in FOLDER, which must
// hold one of the two test tables or be missing, says so with one byte on
// standard output, then saves the other table (table A when there was no
// file) and the first one in turn, SAVES times in all (0: until it is
// killed). With "named", its temporary files have names from the start, as
// on a file system without nameless files.
//
//   hisc_saver FOLDER [SAVES [named]]
//
// Exit status 0 after the saves, 3 when the table read is neither test
// table, 4 when reading or saving fails, 2 for a bad command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "files/output_file.h"
#include "scores/high_scores.h"
#include "tests/crash/crash_tables.h"

int main(int argc, char** argv) {
  using namespace potamop;
  if (argc < 2 || argc > 4 || ::chdir(argv[1]) != 0 || (argc == 4 && std::string(argv[3]) != "named")) {
    std::fprintf(stderr, "usage: hisc_saver FOLDER [SAVES [named]]\n");
    return 2;
  }
  const long saves = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  files::UseNamedTemporariesOnly(argc == 4);
  const HighScoreTable tables[2] = {crash::TableA(), crash::TableB()};
  try {
    HighScoreTable read;
    bool missing = false;
    try {
      LoadHighScores(read);
    } catch (const FileError& e) {
      if (e.Code() != 2) throw;
      missing = true;
    }
    int next;
    if (missing) {
      next = 0;
    } else if (crash::SameTable(read, tables[0])) {
      next = 1;
    } else if (crash::SameTable(read, tables[1])) {
      next = 0;
    } else {
      std::fprintf(stderr, "hisc_saver: hisc.dat holds neither test table\n");
      return 3;
    }
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 4;
    for (long i = 0; saves == 0 || i < saves; ++i) {
      SaveHighScores(tables[next]);
      next ^= 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hisc_saver: %s\n", e.what());
    return 4;
  }
  return 0;
}
