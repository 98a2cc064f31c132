// The records' SHA-256 (records/sha256.h) against the published examples
// and, over every length around the block's edges and its two-block padding,
// OpenSSL's, for the library's choice and the browser build's plain C++; where the processor's instructions
// do the work, against libmd's too.
#include "records/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include "base/hex.h"

#include <algorithm>
#include <string>

namespace potamop::records {
namespace {

std::string Hex(const std::array<unsigned char, 32>& md) { return base::Hex(md.data(), md.size()); }

TEST(Sha256, PublishedExamples) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Sha256(c.in)), c.out) << c.in.size() << " bytes";
    EXPECT_EQ(Hex(Sha256Plain(c.in)), c.out) << c.in.size() << " bytes, plain";
  }
}

TEST(Sha256, AgreesWithOpenSslAtEveryLengthUpTo300Bytes) {
  std::string bytes;
  for (int n = 0; n <= 300; ++n) {
    std::array<unsigned char, 32> want{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), want.data(), &len, EVP_sha256(), nullptr);
    ASSERT_EQ(Hex(Sha256(bytes)), Hex(want)) << n << " bytes";
    ASSERT_EQ(Hex(Sha256Plain(bytes)), Hex(want)) << n << " bytes, plain";
    bytes.push_back(static_cast<char>(n * 151 + 7));  // every byte value, high bit too
  }
}

TEST(Sha256, AStreamInPiecesHashesAsTheWholeBytesDo) {
  // Every length over the first blocks cut at every point into two pieces,
  // hashed after the first and after both; then pieces of every size up to
  // a block and a half.
  std::string bytes;
  for (int n = 0; n <= 200; ++n) {
    const std::string whole = Hex(Sha256(bytes));
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      Sha256Stream s;
      s.Add(std::string_view(bytes).substr(0, cut));
      ASSERT_EQ(Hex(s.Finish()), Hex(Sha256(std::string_view(bytes).substr(0, cut))))
          << n << " bytes, the first " << cut;
      s.Add(std::string_view(bytes).substr(cut));
      ASSERT_EQ(Hex(s.Finish()), whole) << n << " bytes cut at " << cut;
    }
    bytes.push_back(static_cast<char>(n * 151 + 7));
  }
  bytes.assign(4000, 'q');
  for (std::size_t piece = 1; piece <= 96; ++piece) {
    Sha256Stream s;
    for (std::size_t at = 0; at < bytes.size(); at += piece) s.Add(std::string_view(bytes).substr(at, piece));
    ASSERT_EQ(Hex(s.Finish()), Hex(Sha256(bytes))) << "pieces of " << piece;
  }
  std::uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Sha256Blocks(a, reinterpret_cast<const unsigned char*>(bytes.data()), 3);
  Sha256PlainBlocks(b, reinterpret_cast<const unsigned char*>(bytes.data()), 3);
  EXPECT_TRUE(std::equal(a, a + 8, b)) << "the library's blocks and the browser's";
}

TEST(Sha256, ProcessorInstructionsAgreeWithLibmd) {
  if (!Sha256UsesInstructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  // Every length over the first blocks, then longer runs of whole blocks
  // with every tail, so that the block loop and the padding both vary.
  std::string bytes;
  for (int n = 0; n <= 4200; ++n) {
    if (n <= 300 || n % 61 == 0 || n % 64 == 0 || n % 64 == 55 || n % 64 == 56) {
      ASSERT_EQ(Hex(Sha256(bytes)), Hex(Sha256Portable(bytes))) << n << " bytes";
    }
    bytes.push_back(static_cast<char>(n * 97 + 3));
  }
}

}  // namespace
}  // namespace potamop::records
