// ranking_repack_record IN.pmr OUTDIR: writes the one game of IN.pmr again in
// other ways (see tests/records/repack.h): same-*.pmr must prove to the same
// score under the same digest, overlong-*.pmr must be refused. One line per
// file written. For the ranking's "sent before" tests.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "records/format.h"
#include "tests/records/repack.h"

int main(int argc, char** argv) {
  using namespace potamop::records;
  if (argc != 3) {
    std::fprintf(stderr, "usage: ranking_repack_record IN.pmr OUTDIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto record = DecodeRecord(bytes, kMaxFrames);
  if (!record) {
    std::fprintf(stderr, "ranking_repack_record: %s: %s\n", argv[1], record.error().c_str());
    return 1;
  }
  for (const Variant& v : RepackVariants(*record)) {
    const auto out = EncodeRecord(v.record, v.level);
    const std::string path = std::string(argv[2]) + "/" + v.name + ".pmr";
    if (!out || !(std::ofstream(path, std::ios::binary) << *out)) {
      std::fprintf(stderr, "ranking_repack_record: %s: %s\n", path.c_str(),
                   out ? "cannot write" : out.error().c_str());
      return 1;
    }
    std::printf("%s: %s\n", path.c_str(), v.what.c_str());
  }
  return 0;
}
