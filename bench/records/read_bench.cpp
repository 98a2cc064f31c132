// Reading a record in figures (not a test; run it by hand, it prints a
// table): for a record file, or for the padded record a stranger might send
// (tests/records/padded_record.h: 427,000 frames or so, a set-up every 400
// frames, every frame padded with presses that do nothing), its sizes and,
// for each way of reading it, the outcome, the time and the most heap the
// reading held at once beyond what it was given.
//
// The heap is counted by this program's operator new and delete, which
// every string and vector of the reading goes through; zstd's own context
// (its malloc) is not counted.
//
// usage: records_read_bench [--jumps] [--write OUT.pmr] [RECORD.pmr]
// (--jumps: the padded record's pointer jumps anywhere on the field every
// frame in place of the presses, which packs about as badly as a real
// game's moves: a big record within every bound of the body's size)
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>

#include "records/format.h"
#include "records/verify.h"
#include "tests/records/padded_record.h"

namespace {

std::atomic<std::size_t> g_now{0}, g_peak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const std::size_t now = g_now += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void* Allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  g_now -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using namespace potamop::records;

struct Measured {
  std::string outcome;
  double ms = 0;
  std::size_t peak = 0;  // bytes beyond what was held before
};

template <typename Read>
Measured Measure(const Read& read) {
  const std::size_t before = g_now.load();
  g_peak = before;
  const auto t0 = std::chrono::steady_clock::now();
  Measured m;
  m.outcome = read();
  m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  m.peak = g_peak.load() - before;
  return m;
}

// The header's body size, where the header holds one.
std::uint32_t ClaimedBody(const std::string& bytes) {
  const std::size_t rules_at = kMagic.size() + 2;
  if (bytes.size() < rules_at + 1) return 0;
  const std::size_t stamp_at = rules_at + 1 + static_cast<unsigned char>(bytes[rules_at]) + 4 + 4 + 7;
  if (bytes.size() < stamp_at + 1 + 4) return 0;
  const std::size_t body_at = stamp_at + 1 + static_cast<unsigned char>(bytes[stamp_at]);
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[body_at + i])) << (8 * i);
  return v;
}

std::string Kib(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string write_to, file;
  bool jumps = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--jumps") {
      jumps = true;
    } else if (a == "--write" && i + 1 < argc) {
      write_to = argv[++i];
    } else {
      file = a;
    }
  }
  std::string bytes;
  if (file.empty()) {
    const Record r = padded::Make(
        {.seed = 1, .restart_every = 400, .restarts = 1059, .keys_per_frame = jumps ? 0 : 6, .jumps = jumps});
    bytes = padded::Encode(r);
    std::printf("the padded record: %lld frames, a set-up every 400 frames, %s a frame\n",
                static_cast<long long>(r.result.frames), jumps ? "a jump anywhere" : "6 presses and a move");
    file = "(padded)";
  } else {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!write_to.empty()) std::ofstream(write_to, std::ios::binary) << bytes;
  const std::uint32_t body = ClaimedBody(bytes);
  std::printf("%s: %s packed, body %s unpacked (%.0f times)\n\n", file.c_str(), Kib(bytes.size()).c_str(),
              Kib(body).c_str(), static_cast<double>(body) / static_cast<double>(bytes.size()));

  const auto reason = [](const auto& read) { return read ? std::string("read") : read.error(); };
  const struct {
    const char* name;
    std::function<std::string()> read;
  } readings[] = {
      {"CheckRecordHeader", [&] { return reason(CheckRecordHeader(bytes, kMaxFrames)); }},
      {"DecodeRecord", [&] { return reason(DecodeRecord(bytes, kMaxFrames)); }},
      {"UnpackRecordFile (the viewer's form)", [&] { return reason(UnpackRecordFile(bytes, kMaxFrames)); }},
      {"IdentifyRecord",
       [&] {
         const Identity id = IdentifyRecord(bytes, kMaxFrames);
         return id.readable ? "digest " + id.digest.substr(0, 12) : id.reason;
       }},
      {"VerifyRecord",
       [&] {
         const Verdict v = VerifyRecord(bytes, kMaxFrames);
         if (v.kind == Verdict::Kind::kVerified) return "verified, score " + std::to_string(v.score);
         if (v.kind == Verdict::Kind::kUnreadable) return v.reason;
         return "frame " + std::to_string(v.frame) + ": " + v.reason;
       }},
  };
  std::printf("| reading | outcome | ms | peak heap |\n|---|---|---:|---:|\n");
  for (const auto& r : readings) {
    const Measured m = Measure(r.read);
    std::printf("| %s | %s | %.1f | %s |\n", r.name, m.outcome.c_str(), m.ms, Kib(m.peak).c_str());
  }
  return 0;
}
