// potamop-assetgen [folder]: writes the game's pictures and sounds into
// folder/pictures and folder/sounds (default: the current folder).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "assets/generator/assetgen.h"

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : ".";
  for (const auto& file : potamop::assetgen::GenerateAll()) {
    const std::filesystem::path path = root / file.path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "potamop-assetgen: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
