#include "ranking/board/names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "base/utf8.h"

namespace potamop::ranking {

namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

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

bool IsValidName(std::string_view name) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto cp = base::DecodeUtf8(name, i);
    if (!cp || IsControl(*cp) || ++chars > kMaxNameChars) return false;
  }
  return chars >= 1;
}

base::Result<std::string> TakeName(std::string_view name) {
  if (!IsValidName(name)) return base::Fail("not 1 to 20 characters of text without control characters");
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
      utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(std::string(name).c_str())), &std::free);
  if (!nfc) return base::Fail("not well-formed text");
  std::string taken(reinterpret_cast<const char*>(nfc.get()));
  // Composing never lengthens a name, but a few characters decompose.
  if (!IsValidName(taken)) return base::Fail("longer than 20 characters once composed");
  bool shows = false;
  for (std::size_t at = 0; at < taken.size();) {
    const char32_t cp = *base::DecodeUtf8(taken, at);  // valid: checked above
    if (IsBidiControl(cp)) return base::Fail("holds a bidirectional control");
    shows = shows || !ShowsNothing(cp);
  }
  if (!shows) return base::Fail("shows nothing");
  return taken;
}

std::string ClippedName(std::string_view name) { return ClippedText(name, kMaxNameChars); }

std::string ClippedText(std::string_view text, std::size_t most) {
  std::size_t at = 0;
  for (std::size_t chars = 0; chars < most && at < text.size(); ++chars) {
    std::size_t next = at;
    if (!base::DecodeUtf8(text, next)) break;
    at = next;
  }
  return std::string(text.substr(0, at));
}

std::string Isolated(std::string_view name) {
  std::string out = "\u2068";
  out += name;
  out += "\u2069";
  return out;
}

bool IsDotSegment(std::string_view name) { return name == "." || name == ".."; }

}  // namespace potamop::ranking
