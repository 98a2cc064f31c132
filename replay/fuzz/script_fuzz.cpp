// Fuzz harness for the replay script parser. Any input must parse or fail
// without a crash or a hang; a failure is one line naming a script line, and
// a parsed script keeps every value within its range and its frames in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "replay/script.h"

namespace {

[[noreturn]] void Fail(const char* what, long long detail) {
  std::fprintf(stderr, "script fuzz: %s (%lld)\n", what, detail);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace potamop::replay;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto script = ParseScript(text);
  if (!script) {
    const std::string& error = script.error();
    if (error.rfind("script line ", 0) != 0) Fail("message names no line", 0);
    for (char c : error) {
      if (static_cast<unsigned char>(c) < 32)
        Fail("message holds a control byte", static_cast<unsigned char>(c));
    }
    return 0;
  }
  if (script->lag < 1 || script->lag > kMaxLag) Fail("header lag out of range", script->lag);
  if (script->clock.month < 1 || script->clock.month > 12)
    Fail("clock month out of range", script->clock.month);
  std::int64_t previous = 1;
  for (const Event& e : script->events) {
    if (e.frame < previous || e.frame > kMaxFrame) Fail("frame out of order or range", e.frame);
    previous = e.frame;
    if (e.kind == EventKind::Lag && (e.lag < 1 || e.lag > kMaxLag)) Fail("lag out of range", e.lag);
    if (e.kind == EventKind::Move && (e.x < -32768 || e.x > 32767 || e.y < -32768 || e.y > 32767)) {
      Fail("pointer out of range", e.x);
    }
    if (e.line < 1) Fail("event without a line", e.line);
  }
  return 0;
}
