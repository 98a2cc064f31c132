// Files for the tests: whole-file reading and writing, and a scratch folder
// of each test's own that goes away with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace potamop::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes `bytes` as the whole file, replacing what was there.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A new empty folder under the system's temporary folder, named from
// `prefix`. Aborts the test program when none can be made; removes the
// folder and all it holds at the end, after making it writable again.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "potamop-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace potamop::testing
