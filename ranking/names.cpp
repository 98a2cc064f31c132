#include "ranking/names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "ranking/checks.h"

namespace potamop::ranking {

namespace {

bool IsBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// Characters that draw nothing: white space and separators, format
// characters (zero-width spaces and joiners, the word joiner, tags),
// combining marks with nothing to sit on, and the fillers that are letters
// by category but are drawn blank.
bool ShowsNothing(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CC:
      return true;
    default:
      break;
  }
  switch (cp) {
    case 0x115F:  // HANGUL CHOSEONG FILLER
    case 0x1160:  // HANGUL JUNGSEONG FILLER
    case 0x3164:  // HANGUL FILLER
    case 0xFFA0:  // HALFWIDTH HANGUL FILLER
    case 0x2800:  // BRAILLE PATTERN BLANK
    case 0x17B4:  // KHMER VOWEL INHERENT AQ
    case 0x17B5:  // KHMER VOWEL INHERENT AA
    case 0x180E:  // MONGOLIAN VOWEL SEPARATOR
    case 0x034F:  // COMBINING GRAPHEME JOINER
      return true;
    default:
      return false;
  }
}

}  // namespace

base::Result<std::string> TakeName(std::string_view name) {
  if (!IsValidName(name)) return base::Fail("not 1 to 20 characters of text without control characters");
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
      utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(std::string(name).c_str())), &std::free);
  if (!nfc) return base::Fail("not well-formed text");
  std::string taken(reinterpret_cast<const char*>(nfc.get()));
  // Composing never lengthens a name, but a few characters decompose.
  if (!IsValidName(taken)) return base::Fail("longer than 20 characters once composed");
  bool shows = false;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(taken.data());
  for (utf8proc_ssize_t at = 0; at < static_cast<utf8proc_ssize_t>(taken.size());) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(p + at, static_cast<utf8proc_ssize_t>(taken.size()) - at, &cp);
    if (n <= 0) return base::Fail("not well-formed text");
    at += n;
    if (IsBidiControl(static_cast<char32_t>(cp))) return base::Fail("holds a bidirectional control");
    shows = shows || !ShowsNothing(static_cast<char32_t>(cp));
  }
  if (!shows) return base::Fail("shows nothing");
  return taken;
}

std::string Isolated(std::string_view name) {
  std::string out = "\u2068";
  out += name;
  out += "\u2069";
  return out;
}

bool IsDotSegment(std::string_view name) { return name == "." || name == ".."; }

}  // namespace potamop::ranking
