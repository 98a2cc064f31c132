// The game's icon for the browser's tab: the menu icon's drop, 32 px, drawn
// at build time by dist/icongen.cpp and built into the server.
#pragma once

#include <string_view>

namespace potamop::ranking {

std::string_view FaviconPng();

}  // namespace potamop::ranking
