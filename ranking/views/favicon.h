// The game's icon for the browser's tab: the menu icon's drop, 32 px, drawn
// at build time by dist/icongen.cpp and built into the server; and the same
// drop at 128 and 256 px for the game page's manifest.
#pragma once

#include <string_view>

namespace potamop::ranking {

std::string_view FaviconPng();
// The icon of `pixels` (128 or 256) a side; empty for any other size.
std::string_view IconPng(int pixels);

}  // namespace potamop::ranking
