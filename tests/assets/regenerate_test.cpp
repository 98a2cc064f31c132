// The pictures and sounds in the repository are exactly what the generator
// makes: run it into a scratch folder and compare with the embedded files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "assets/catalogue.h"
#include "assets/generator/assetgen.h"
#include "tests/support/files.h"

namespace potamop {
namespace {

// Runs the asset generator, writes its files to a scratch folder and compares what is read back
// with the embedded data. One counter walks the generator's list, the names and the catalogue
// together, so GenerateAll must return the pictures first and then the sounds, each in catalogue
// order. A new asset therefore needs its name at the matching place here.
TEST(Generator, RegeneratesTheCommittedFilesByteForByte) {
  const testing::ScratchDir scratch("potamop-assets");
  const std::filesystem::path& dir = scratch.Path();
  const auto files = assetgen::GenerateAll();
  ASSERT_EQ(files.size(), static_cast<std::size_t>(kPictureCount + kSoundCount));
  for (const auto& f : files) {
    std::filesystem::create_directories((dir / f.path).parent_path());
    // Pointer and length are passed together, so zero bytes in the data do not end it.
    testing::WriteFile(dir / f.path, {reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()});
  }
  const char* names[] = {"pictures/drops.bmp", "pictures/rag.bmp",  "pictures/bucket.bmp",
                         "pictures/title.bmp", "pictures/logo.bmp", "sounds/title.wav",
                         "sounds/soak.wav",    "sounds/pop.wav",    "sounds/wring.wav",
                         "sounds/uwa.wav",     "sounds/jingle.wav", "sounds/sa.wav",
                         "sounds/dripover.wav"};
  for (int i = 0; i < kPictureCount + kSoundCount; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(files[static_cast<std::size_t>(i)].path, names[i]);
    const std::string written = testing::ReadFile(dir / names[i]);
    // Sounds follow the pictures: with five pictures, i = 5 is sound 0.
    const auto committed = i < kPictureCount ? PictureFile(i) : SoundFile(i - kPictureCount);
    // Differing lengths also fail. The cast matters where char is signed and 0xFF would read as
    // -1.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), committed.begin(), committed.end(),
                           [](char w, std::uint8_t c) { return static_cast<std::uint8_t>(w) == c; }))
        << "run potamop-assetgen assets from the top folder and commit the files";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace potamop
