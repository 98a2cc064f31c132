// The browser's files: the game reads and writes one file only, its table
// hisc.dat, which the page keeps in the browser's storage, one table for
// each game the page runs (named by the game's score file). The table's
// own reading and writing (scores/hisc_file.cpp) are the game's: the page
// opens the table as a file descriptor whose reads its script serves
// (WASI's fd_read), and takes the whole new table when it is written.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/output_file.h"
#include "web/imports.h"

extern "C" {
// Opens the table of the game whose score file is `path` for reading: a
// file descriptor, or -1 when the page has no table for it.
POTAMOP_IMPORT(table_open) int potamop_table_open(const char* path, std::uint32_t path_length);
// The table's new bytes, all of them.
POTAMOP_IMPORT(table_save)
void potamop_table_save(const char* path, std::uint32_t path_length, const char* bytes, std::uint32_t length);
}

namespace potamop::files {

base::Failure ErrnoFailure(int err) {
  return base::Fail(err == kNotRegularFile ? "not a regular file" : std::strerror(err), err);
}

// The table is a file or nothing: never a link, a folder or a device. (A
// storage that is full or refused is the page's to tell, once; the game
// plays on with its table.)
base::Result<Destination> Resolve(const std::string& path) {
  Destination d;
  d.path = path;
  return d;
}

base::Result<int> OpenRegularFile(const std::string& path) {
  const int fd = potamop_table_open(path.data(), static_cast<std::uint32_t>(path.size()));
  if (fd < 0) return ErrnoFailure(ENOENT);
  return fd;
}

base::Status WriteWholeFile(const std::string& path, std::string_view bytes, const OutputOptions&) {
  potamop_table_save(path.data(), static_cast<std::uint32_t>(path.size()), bytes.data(),
                     static_cast<std::uint32_t>(bytes.size()));
  return {};
}

}  // namespace potamop::files
