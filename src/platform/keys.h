// Keys as every screen knows them: one code, plus the CP437 byte for a typed character.
#pragma once
#include <cstdint>
#include <string>

namespace q {

enum class K : uint8_t {
  None,  // nothing (an unknown sequence, or no key waiting)
  Char,  // a typed character; Key::ch holds its CP437 byte (32..254)
  Esc, Enter, Backspace, Tab, ShiftTab,
  Home, End, Up, Down, Left, Right, PgUp, PgDn, CtrlPgUp, CtrlPgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  ShiftEsc,    // "Shift<Esc>" Quit; Ctrl+Q too
  ShiftEnter,  // "Shift<Enter>" Update; Ctrl+S too
  CtrlF,       // search (F4 too)
  Redraw,      // Ctrl+L: the terminal repaints the whole screen (never reaches a screen's logic)
  Unmappable,  // a typed character code page 437 lacks; the terminal beeps and drops it
};

struct Key {
  K code = K::None;
  uint8_t ch = 0;
  bool operator==(const Key&) const = default;
};

inline Key key(K k) { return Key{k, 0}; }
inline Key chr(uint8_t c) { return Key{K::Char, c}; }
inline bool is_char(const Key& k) { return k.code == K::Char; }
inline bool is_fkey(const Key& k) { return k.code >= K::F1 && k.code <= K::F10; }

// A readable name for a key ("Enter", "F5", "'a'"), for test messages.
std::string key_name(const Key& k);

}  // namespace q
