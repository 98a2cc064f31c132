// The pictures and sounds in the repository are exactly what the generator
// makes: run it into a scratch folder and compare with the embedded files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

#include "assets/catalogue.h"
#include "assets/generator/assetgen.h"

namespace potamop {
namespace {

TEST(Generator, RegeneratesTheCommittedFilesByteForByte) {
  std::string scratch = (std::filesystem::temp_directory_path() / "potamop-assets-XXXXXX").string();
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  const std::filesystem::path dir = scratch;
  const auto files = assetgen::GenerateAll();
  ASSERT_EQ(files.size(), static_cast<std::size_t>(kPictureCount + kSoundCount));
  for (const auto& f : files) {
    std::filesystem::create_directories((dir / f.path).parent_path());
    std::ofstream(dir / f.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  }
  const char* names[] = {"pictures/drops.bmp", "pictures/rag.bmp",  "pictures/bucket.bmp",
                         "pictures/title.bmp", "pictures/logo.bmp", "sounds/title.wav",
                         "sounds/soak.wav",    "sounds/pop.wav",    "sounds/wring.wav",
                         "sounds/uwa.wav",     "sounds/jingle.wav", "sounds/sa.wav",
                         "sounds/dripover.wav"};
  for (int i = 0; i < kPictureCount + kSoundCount; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(files[static_cast<std::size_t>(i)].path, names[i]);
    std::ifstream in(dir / names[i], std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    const auto committed = i < kPictureCount ? PictureFile(i) : SoundFile(i - kPictureCount);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), committed.begin(), committed.end()))
        << "run potamop-assetgen assets from the top folder and commit the files";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace potamop
