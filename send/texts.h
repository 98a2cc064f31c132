// The player's language and potamop-send's own messages in it, English or
// Japanese. The ranking's refusals come in that language from the server,
// which reads it from the Accept-Language the tool sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace potamop::send {

enum class Lang { kEnglish, kJapanese };

// The first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides, as it decides gettext's messages: Japanese when it names
// "ja" (ja, ja_JP.UTF-8, ja:en...), English otherwise and when none is set.
Lang LangFromEnvironment();

// What Accept-Language asks for: "ja" or "en".
std::string_view LanguageTag(Lang lang);

// One message in both languages; In() picks the player's.
struct Text {
  std::string_view en;
  std::string_view ja;
};
inline std::string In(Lang lang, Text text) {
  return std::string(lang == Lang::kJapanese ? text.ja : text.en);
}

// A text from the server, made safe to print on a terminal: a byte that
// begins no UTF-8 character and every control character (escape
// sequences included) become U+FFFD, and it is cut at `most` characters.
std::string Printable(std::string_view text, std::size_t most = 400);

}  // namespace potamop::send
