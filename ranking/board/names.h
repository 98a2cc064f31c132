// Players' names as the board takes them and shows them. A name is text of
// the player's own choosing that stands inside the site's own words (titles,
// link previews, feeds, the viewer), so it must neither turn the words
// around it (bidirectional controls) nor pass for nothing (white space,
// zero-width characters, fillers), and it is kept in one form (NFC) so that
// two spellings of one name are one name.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace potamop::ranking {

// Longest name in characters (code points), as shown on the board.
inline constexpr std::size_t kMaxNameChars = 20;

// A name as the board has always taken it: 1 to 20 characters of
// well-formed UTF-8 with no control characters (C0, DEL, C1). A name that is
// not, names no player; entries stored before the rules below keep such names.
bool IsValidName(std::string_view name);

// The name as the board keeps it, in NFC: 1 to 20 characters of UTF-8 with
// no control characters, no bidirectional controls (U+061C, U+200E–200F,
// U+202A–202E, U+2066–2069) and at least one character that shows. Else
// the reason, for the operator's log.
base::Result<std::string> TakeName(std::string_view name);

// At most the first 20 characters of a name that was refused, cut before
// any byte that is not well-formed UTF-8: what a form gives back to the
// visitor, never more than a name can hold however much was sent.
std::string ClippedName(std::string_view name);
// The same for any text given back to a form: at most `chars` characters.
std::string ClippedText(std::string_view text, std::size_t chars);

// The name set apart from the text around it (U+2068 FIRST STRONG ISOLATE
// before, U+2069 POP DIRECTIONAL ISOLATE after), for plain text such as a
// title, a link preview or a feed's title: whatever the name holds, even a
// stored one from before these rules, ends inside it.
std::string Isolated(std::string_view name);

// Whether a browser would read `name` in a link's path as "." or ".." (a
// name's other characters go into links percent-encoded, "%" too, so only
// these two), so that the player's page cannot be linked as
// {base}/players/NAME: a browser would resolve it to the board.
bool IsDotSegment(std::string_view name);

}  // namespace potamop::ranking
