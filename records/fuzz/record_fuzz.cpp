// Fuzz harness for the game record reader. Any input must be refused with a
// one-line reason or read; the look at the header alone refuses what the
// reader refuses for its header, for the same reason, and passes what it
// reads; a record read must write back to the same record, and a short one
// re-runs to a verdict and a digest without a crash or a hang, the same
// verdict whether the re-run draws its pictures or not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/digest.h"
#include "records/format.h"
#include "records/verify.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "record fuzz: %s\n", what);
  std::abort();
}

// Re-runs only records this short, so each input stays fast.
constexpr std::int64_t kRerunFrames = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace potamop::records;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto record = DecodeRecord(bytes, kMaxFrames);
  const auto header = CheckRecordHeader(bytes, kMaxFrames);
  if (!header && (record || header.error() != record.error()))
    Fail("the header's look and the reader disagree");
  if (!record) {
    const std::string& reason = record.error();
    if (reason.empty() || reason.find('\n') != std::string::npos) Fail("a refusal without a one-line reason");
    return 0;
  }
  const auto again = EncodeRecord(*record, 1);
  if (!again) Fail("a record read does not write back");
  const auto back = DecodeRecord(*again, kMaxFrames);
  if (!back) Fail("a record written does not read back");
  if (back->inputs != record->inputs || back->checks != record->checks ||
      StartBytes(back->start) != StartBytes(record->start) || back->result.score != record->result.score ||
      back->result.frames != record->result.frames || back->result.stamp != record->result.stamp)
    Fail("a record changed on the way back");
  if (record->result.frames <= kRerunFrames && Digest(*back) != Digest(*record))
    Fail("the digest changed on the way back");

  const Verdict v = VerifyRecord(bytes, kRerunFrames);
  if (record->result.frames <= kRerunFrames && v.kind == Verdict::Kind::kUnreadable)
    Fail("read, then refused");
  if (v.kind == Verdict::Kind::kMismatch && (v.frame < 1 || v.frame > record->result.frames))
    Fail("a mismatch outside the record's frames");
  // Drawing the re-run's pictures changes nothing of its outcome.
  const Verdict drawn = VerifyRecord(bytes, kRerunFrames, Drawing::kDrawn);
  if (drawn.kind != v.kind || drawn.frame != v.frame || drawn.score != v.score || drawn.digest != v.digest ||
      drawn.reason != v.reason)
    Fail("a re-run drawn and a blind one differ");
  return 0;
}
