// Writing a file whole or not at all, for the table and every output file of
// the tools. A regular file (or a missing one) gets its new contents in a
// temporary file in the same folder, which is synced and renamed over it, so
// a failure or a kill at any moment leaves the old file as it was; nothing
// ever removes the file aimed at. Anything else that is not a regular file
// (standard output given as "-", a FIFO, a device) is written in place, or
// refused. Needs nothing but the C library and base/.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace potamop::files {

// Every failure here carries the errno value behind it as its code(), and
// the system's text for it as its reason; a path that leads to something
// other than a regular file, where such things are refused, has the code
// kNotRegularFile and the reason "not a regular file".
inline constexpr int kNotRegularFile = -1;

// The failure for an errno value (or kNotRegularFile).
base::Failure ErrnoFailure(int err);

// Where a path leads once the symbolic links of its last part are followed
// (at most 40 of them, then ELOOP).
struct Destination {
  std::string path;  // the last part is no link; a link's target is taken from the link's folder
  bool exists = false;
  struct stat st {};  // valid when `exists`
};
base::Result<Destination> Resolve(const std::string& path);

// Opens a regular file for reading, directly or through links, without ever
// opening anything else: a FIFO, a device, a socket or a folder gives
// kNotRegularFile, and nothing waits on it. The open file descriptor, for
// the caller to close.
base::Result<int> OpenRegularFile(const std::string& path);

enum class NonRegular {
  kWriteInPlace,  // "-", a FIFO, a device: written as it is, never replaced
  kRefuse,        // kNotRegularFile, nothing opened
};

struct OutputOptions {
  NonRegular non_regular = NonRegular::kWriteInPlace;
  // The new file takes the old one's owner and group as well as its mode
  // (the mode is always kept). Where that cannot be done, the old file is
  // rewritten in place, the one way to leave it its owner.
  bool keep_owner = false;
  // Removes the temporary files that writers killed before their rename
  // left beside the destination, unless another writer is at work in the
  // folder at that moment.
  bool remove_stale = false;
};

// One output file. Until Commit() succeeds nothing at the destination has
// changed, unless it is written in place; a file never committed is
// discarded by the destructor.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  base::Status Open(const std::string& path, const OutputOptions& options = {});
  base::Status Write(std::string_view bytes);
  // Syncs the new file and puts it in place (for a file written in place:
  // only checks that the writes reached it).
  base::Status Commit();
  bool InPlace() const { return in_place_; }

 private:
  base::Status OpenTemporary();
  void Discard();

  std::string dest_;    // the regular file to replace, or the file written in place
  std::string folder_;  // its folder
  std::string base_;    // its name within the folder
  std::string temp_;    // the temporary file's name, once it has one
  int fd_ = -1;
  int folder_fd_ = -1;  // open and locked while we write, when the folder can be read
  bool in_place_ = false;
  bool nameless_ = false;  // the temporary file has no name until Commit()
  bool committed_ = false;
  std::uint64_t written_ = 0;
};

// Writes `bytes` as the whole new contents of `path`.
base::Status WriteWholeFile(const std::string& path, std::string_view bytes,
                            const OutputOptions& options = {});

// The name a temporary file for `name` takes: "NAME.xxxxxx.tmp", six letters
// or digits; true when `entry` is such a name.
bool IsTemporaryName(std::string_view entry, std::string_view name);

// For tests: temporary files get names from the start, as on a file system
// without nameless files.
void UseNamedTemporariesOnly(bool named_only);

}  // namespace potamop::files
