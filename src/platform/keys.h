// Keys as every screen knows them: one code, plus the character typed.
#pragma once
#include <cstdint>
#include <string>

namespace q {

enum class K : uint8_t {
  None,  // nothing (an unknown sequence, or no key waiting)
  Char,  // a typed character; Key::ch holds it
  Esc, Enter, Backspace, Tab, ShiftTab,
  Home, End, Up, Down, Left, Right, PgUp, PgDn, CtrlPgUp, CtrlPgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  ShiftEsc,    // "Shift<Esc>" Quit; Ctrl+Q too
  ShiftEnter,  // "Shift<Enter>" Update; Ctrl+S too
  CtrlF,       // search (F4 too)
  Redraw,      // Ctrl+L: the terminal repaints the whole screen (never reaches a screen's logic)
  Unmappable,  // a typed control or lone accent that no field takes; the terminal beeps
};

struct Key {
  K code = K::None;
  char32_t ch = 0;
  bool operator==(const Key&) const = default;
};

inline Key key(K k) { return Key{k, 0}; }
inline Key chr(char32_t c) { return Key{K::Char, c}; }
inline bool is_char(const Key& k) { return k.code == K::Char; }
inline bool is_fkey(const Key& k) { return k.code >= K::F1 && k.code <= K::F10; }
// A typed ASCII letter as its capital (the answer to a prompt); 0 for any other key.
inline char typed_letter(const Key& k) {
  if (!is_char(k) || k.ch >= 0x80) return 0;
  const char c = char(k.ch);
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A readable name for a key ("Enter", "F5", "'a'"), for test messages.
std::string key_name(const Key& k);

}  // namespace q
