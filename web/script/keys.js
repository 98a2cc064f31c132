// Keys as the game's window hands them over: the browser's keys in
// Windows-style virtual-key codes (platform/keys.h), and the shift flags.
// Letters and digits go by the character the layout gives them, as the
// window's keys do; the others by the key's place.

export const VK_ESCAPE = 27;
export const VK_F8 = 119;
export const SS_SHIFT = 1;
export const SS_ALT = 2;
export const SS_CTRL = 4;

const BY_CODE = {
  Backspace: 8, Tab: 9, Enter: 13, NumpadEnter: 13, ShiftLeft: 16, ShiftRight: 16,
  ControlLeft: 17, ControlRight: 17, AltLeft: 18, AltRight: 18, Pause: 19, CapsLock: 20,
  Escape: 27, Space: 32, PageUp: 33, PageDown: 34, End: 35, Home: 36,
  ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Insert: 45, Delete: 46,
  Numpad0: 96, NumpadMultiply: 106, NumpadAdd: 107, NumpadSubtract: 109, NumpadDecimal: 110,
  NumpadDivide: 111, Equal: 187, Minus: 189,
};

// The virtual-key code of a keydown event; 0 for a key without one, which
// the game matches with nothing.
export function virtualKey(e) {
  const code = e.code || "";
  const fn = /^F([0-9]{1,2})$/.exec(code);
  if (fn && Number(fn[1]) >= 1 && Number(fn[1]) <= 12) return 111 + Number(fn[1]);
  const pad = /^Numpad([1-9])$/.exec(code);
  if (pad) return 96 + Number(pad[1]);
  if (code in BY_CODE) return BY_CODE[code];
  const key = e.key || "";
  if (key.length === 1) {
    if (/[a-z]/i.test(key)) return key.toUpperCase().charCodeAt(0);
    if (/[0-9]/.test(key)) return key.charCodeAt(0);
    if (key === "-") return 189;
    if (key === "=") return 187;
  }
  if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
  if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
  return 0;
}

export function shiftFlags(e) {
  return (e.shiftKey ? SS_SHIFT : 0) | (e.altKey ? SS_ALT : 0) | (e.ctrlKey ? SS_CTRL : 0);
}
