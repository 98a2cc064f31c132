/*
 * Places the record store beside the score file: "hisc.dat" gives "replays", "a/hisc.dat" gives
 * "a/replays".
 */
#include "app/record_folder.h"

#include <filesystem>

namespace potamop {

namespace {

std::string RecordsFolder(const std::string& score_file) {
  const std::filesystem::path parent = std::filesystem::path(score_file).parent_path();
  return (parent / "replays").string();
}

}  // namespace

RecordFolder::RecordFolder(const std::string& score_file) : store_(RecordsFolder(score_file)) {}

}  // namespace potamop
