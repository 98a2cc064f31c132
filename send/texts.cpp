/*
 * Turns the environment into one of two languages and that into a tag for the server, and filters
 * foreign text character by character before it is printed.
 */
#include "send/texts.h"

#include <cstdlib>

#include "base/utf8.h"

namespace potamop::send {

Lang LangFromEnvironment() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view v = value;
    // The third character must end the language code, so "jam" is not taken for Japanese.
    const bool ja = v.substr(0, 2) == "ja" && (v.size() == 2 || v[2] == '_' || v[2] == '.' || v[2] == '@' ||
                                               v[2] == ':' || v[2] == '-');
    return ja ? Lang::kJapanese : Lang::kEnglish;
  }
  return Lang::kEnglish;
}

std::string_view LanguageTag(Lang lang) { return lang == Lang::kJapanese ? "ja" : "en"; }

std::string Printable(std::string_view text, std::size_t most) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++chars) {
    if (chars == most) {
      out += "…";
      break;
    }
    const std::size_t start = at;
    // Decoding moves `at` past the character, so its bytes run from `start` to `at`. A U+FFFD
    // already in the text comes out unchanged.
    const char32_t cp = base::DecodeUtf8OrReplacement(text, at);
    if (cp == base::kReplacementCharacter || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      out += "\uFFFD";
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace potamop::send
