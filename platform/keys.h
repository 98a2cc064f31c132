// Keys, modifiers and mouse buttons as the window hands them to the game:
// Windows-style virtual-key codes and shift flags. The window translates
// SDL's keys into these; the game, the replay scripts and the game records
// use them as they stand.
#pragma once

#include <cstdint>

namespace potamop {

// Virtual-key codes. Letters and digits are their upper-case ASCII codes
// ('A'..'Z', '0'..'9'); F1..F12 and the keypad digits run on from VK_F1 and
// VK_NUMPAD0. A key without a code arrives as 0, which matches nothing.
enum : std::uint16_t {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,  // Alt
  VK_PAUSE = 19,
  VK_CAPITAL = 20,  // Caps Lock
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,  // Page Up
  VK_NEXT = 34,   // Page Down
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_NUMPAD0 = 96,
  VK_MULTIPLY = 106,
  VK_ADD = 107,
  VK_SUBTRACT = 109,
  VK_DECIMAL = 110,
  VK_DIVIDE = 111,
  VK_F1 = 112,
  VK_F4 = 115,
  VK_F8 = 119,
  VK_OEM_PLUS = 187,   // the '=' / '+' key beside Backspace
  VK_OEM_MINUS = 189,  // the '-' key
};

// Modifier flags held with a key or mouse event.
enum ShiftFlags : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

enum class MouseButton { Left, Right, Middle };

}  // namespace potamop
