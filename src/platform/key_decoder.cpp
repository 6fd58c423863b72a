#include "platform/key_decoder.h"

#include <algorithm>
#include <array>

#include "data/unicode.h"

namespace q {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Longest parameter string we keep; anything longer is garbage and skipped to its end.
constexpr size_t kMaxParams = 32;
constexpr uint32_t kMaxParam = 0x110000;

// Modifier bits as CSI sequences report them (the parameter is 1 + these bits).
constexpr uint32_t kShift = 1, kCtrl = 4;
constexpr uint32_t kLocks = 64 | 128;  // Caps Lock and Num Lock change nothing here

bool is_param(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Numeric fields of "1;5" or "27;2;13"; a missing field is 0. Sub-fields after ':' (kitty's
// alternate keys) are ignored. Intermediate bytes or private markers make it unusable.
struct Params {
  std::array<uint32_t, 3> v{};
  bool ok = true;
};

Params parse_params(std::string_view s) {
  Params p;
  size_t field = 0;
  bool sub = false;
  for (char c : s) {
    if (c == ';') {
      ++field;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9') {
      if (!sub && field < p.v.size())
        p.v[field] = std::min(p.v[field] * 10 + uint32_t(c - '0'), kMaxParam);
    } else {
      p.ok = false;
    }
  }
  return p;
}

// Modifier bits from a modifier parameter (0 when absent, 1 when none).
uint32_t modifiers(uint32_t param) { return param > 1 ? (param - 1) & ~kLocks : 0; }

K with_ctrl(K k, bool ctrl) {
  if (ctrl && k == K::PgUp) return K::CtrlPgUp;
  if (ctrl && k == K::PgDn) return K::CtrlPgDn;
  return k;
}

// "CSI n ~": the editing keypad and the function keys (xterm, rxvt, linux console).
K tilde_key(uint32_t n) {
  switch (n) {
    case 1: case 7: return K::Home;
    case 2: return K::Ins;
    case 3: return K::Del;
    case 4: case 8: return K::End;
    case 5: return K::PgUp;
    case 6: return K::PgDn;
    case 11: return K::F1;
    case 12: return K::F2;
    case 13: return K::F3;
    case 14: return K::F4;
    case 15: return K::F5;
    case 17: return K::F6;
    case 18: return K::F7;
    case 19: return K::F8;
    case 20: return K::F9;
    case 21: return K::F10;
    default: return K::None;
  }
}

// "CSI x" and "SS3 x" by their final letter; rxvt reports modified arrows in lower case.
K letter_key(uint8_t c) {
  switch (c) {
    case 'A': case 'a': return K::Up;
    case 'B': case 'b': return K::Down;
    case 'C': case 'c': return K::Right;
    case 'D': case 'd': return K::Left;
    case 'H': return K::Home;
    case 'F': return K::End;
    case 'P': return K::F1;
    case 'Q': return K::F2;
    case 'R': return K::F3;
    case 'S': return K::F4;
    case 'Z': return K::ShiftTab;
    default: return K::None;
  }
}

// The kitty protocol reports keypad keys by code points of their own.
constexpr uint32_t kKeypadFirst = 57399, kKeypadLastText = 57416, kKeypadLast = 57426;
constexpr std::string_view kKeypadText = "0123456789./*-+\r=,";
constexpr std::array<K, kKeypadLast - kKeypadLastText> kKeypadMoves = {
    K::Left, K::Right, K::Up, K::Down, K::PgUp, K::PgDn, K::Home, K::End, K::Ins, K::Del};

// Keys that Ctrl turns into a C0 control byte.
bool has_control_byte(uint32_t cp) { return (cp >= '@' && cp <= '_') || (cp >= 'a' && cp <= 'z'); }

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  idle_ms_ = 0;
  for (char c : bytes) take(uint8_t(c));
}

void KeyDecoder::elapsed(int ms) {
  if (state_ == State::Ground) return;
  idle_ms_ += ms;
  if (idle_ms_ < kEscDelayMs) return;
  // Nothing more is coming: a lone ESC is the key, a cut-off character is broken, and a
  // cut-off sequence is dropped.
  if (state_ == State::Esc) emit(K::Esc);
  if (state_ == State::Utf8) emit(K::Unmappable);
  state_ = State::Ground;
}

std::optional<Key> KeyDecoder::peek() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<Key> KeyDecoder::pop() {
  std::optional<Key> k = peek();
  if (k) keys_.pop_front();
  return k;
}

void KeyDecoder::take(uint8_t b) {
  switch (state_) {
    case State::Ground: ground(b); break;
    case State::Esc: after_esc(b); break;
    case State::Csi: case State::Ss3: in_sequence(b); break;
    case State::LinuxFkey: linux_fkey(b); break;
    case State::SkipCsi: skip_sequence(b); break;
    case State::Utf8: in_utf8(b); break;
  }
}

void KeyDecoder::ground(uint8_t b) {
  if (b == kEsc) {
    state_ = State::Esc;
  } else if (b < 0x20 || b == 0x7F) {
    control(b);
  } else if (b < 0x80) {
    keys_.push_back(chr(b));
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8_len_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    utf8_left_ = utf8_len_ - 1;
    cp_ = b & (0x7F >> utf8_len_);
    state_ = State::Utf8;
  } else {
    emit(K::Unmappable);
  }
}

void KeyDecoder::after_esc(uint8_t b) {
  if (b == '[' || b == 'O') {
    params_.clear();
    state_ = b == '[' ? State::Csi : State::Ss3;
  } else if (b == kEsc) {
    emit(K::Esc);
  } else {
    // Esc followed at once by something else: both were typed (keys typed ahead while
    // the program was busy arrive together).
    emit(K::Esc);
    state_ = State::Ground;
    ground(b);
  }
}

void KeyDecoder::in_sequence(uint8_t b) {
  if (state_ == State::Csi && params_.empty() && b == '[') {
    state_ = State::LinuxFkey;
  } else if (is_param(b)) {
    if (params_.size() < kMaxParams)
      params_ += char(b);
    else
      state_ = State::SkipCsi;
  } else if (is_final(b)) {
    finish_sequence(b);
  } else {
    leave_sequence(b);
  }
}

// The linux console's "CSI [ A" to "CSI [ E" for F1 to F5.
void KeyDecoder::linux_fkey(uint8_t b) {
  if (b >= 'A' && b <= 'E') {
    emit(K(uint8_t(K::F1) + (b - 'A')));
    state_ = State::Ground;
  } else {
    leave_sequence(b);
  }
}

void KeyDecoder::skip_sequence(uint8_t b) {
  if (is_param(b)) return;
  if (is_final(b))
    state_ = State::Ground;
  else
    leave_sequence(b);
}

// A byte that cannot go on with a sequence ends it: an ESC starts the next one, anything
// else is dropped with it.
void KeyDecoder::leave_sequence(uint8_t b) { state_ = b == kEsc ? State::Esc : State::Ground; }

void KeyDecoder::in_utf8(uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    emit(K::Unmappable);
    state_ = State::Ground;
    ground(b);
    return;
  }
  cp_ = (cp_ << 6) | (b & 0x3F);
  if (--utf8_left_ > 0) return;
  state_ = State::Ground;
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool valid = cp_ >= shortest[utf8_len_] && cp_ <= 0x10FFFF && (cp_ < 0xD800 || cp_ > 0xDFFF);
  if (valid)
    character(cp_);
  else
    emit(K::Unmappable);
}

void KeyDecoder::control(uint32_t c) {
  switch (c) {
    case '\r': case '\n': emit(K::Enter); break;
    case 0x7F: case 0x08: emit(K::Backspace); break;
    case '\t': emit(K::Tab); break;
    case kEsc: emit(K::Esc); break;
    case 0x0C: emit(K::Redraw); break;      // Ctrl+L, as in every full-screen program
    case 0x13: emit(K::ShiftEnter); break;  // Ctrl+S: terminals rarely report Shift+Enter
    case 0x11: emit(K::ShiftEsc); break;    // Ctrl+Q: nor Shift+Esc
    case 0x06: emit(K::CtrlF); break;
    default: break;  // other Ctrl+letters mean nothing here
  }
}

void KeyDecoder::character(char32_t c) {
  // A code point a sequence reports may be no character at all: a surrogate or beyond Unicode.
  const bool unicode = c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
  if (unicode && c >= 32 && c != 127 && !(c >= 0x80 && c < 0xA0) && char_columns(c) > 0)
    keys_.push_back(chr(c));
  else
    emit(K::Unmappable);
}

void KeyDecoder::finish_sequence(uint8_t final) {
  bool csi = state_ == State::Csi;
  state_ = State::Ground;
  if (csi && !params_.empty() && (params_[0] == '?' || params_[0] == '>'))
    return take_reply(params_[0], final);
  Params p = parse_params(params_);
  if (!p.ok) return;  // a private or intermediate form: never a key we know
  if (csi && final == 'u') {
    code_point_key(p.v[0], modifiers(p.v[1]));
  } else if (csi && final == '~' && p.v[0] == 27) {
    code_point_key(p.v[2], modifiers(p.v[1]));  // xterm modifyOtherKeys
  } else if (csi && (final == '~' || final == '^' || final == '$' || final == '@')) {
    // rxvt marks Ctrl with '^' and Ctrl+Shift with '@'.
    bool ctrl = final == '^' || final == '@' || (modifiers(p.v[1]) & kCtrl);
    K k = tilde_key(p.v[0]);
    if (k != K::None) emit(with_ctrl(k, ctrl));
  } else if (!csi && final == 'M') {
    // Keypad Enter in application mode; SS3 puts the modifier first ("SS3 2 M").
    emit(modifiers(p.v[0]) & kShift ? K::ShiftEnter : K::Enter);
  } else if (K k = letter_key(final); k != K::None) {
    emit(k);  // modified arrows and the like count as the plain key
  }
}

// A terminal's answer to a query: private markers never start a key's sequence.
void KeyDecoder::take_reply(char marker, uint8_t final) {
  Params p = parse_params(std::string_view(params_).substr(1));
  if (!p.ok) return;
  if (marker == '?' && final == 'u') replies_.kitty_keys = p.v[0] & 1;
  if (marker == '>' && final == 'm' && p.v[0] == 4) replies_.other_keys = p.v[1] > 0;
  if (marker == '?' && final == 'c') replies_.attributes = true;
}

// A key reported by its code point: the kitty protocol's "CSI cp ; mods u" and xterm's
// "CSI 27 ; mods ; cp ~".
void KeyDecoder::code_point_key(uint32_t cp, uint32_t mods) {
  if (cp >= kKeypadFirst && cp <= kKeypadLast) {
    if (cp > kKeypadLastText) {
      emit(with_ctrl(kKeypadMoves[cp - kKeypadLastText - 1], mods & kCtrl));
      return;
    }
    cp = uint8_t(kKeypadText[cp - kKeypadFirst]);
  }
  if ((mods & kCtrl) && has_control_byte(cp)) {
    cp &= 0x1F;
    mods &= ~kCtrl;
  }
  if (mods & ~kShift) return;  // Alt, Super and the like mean nothing here
  if (mods == kShift && cp == '\r') return emit(K::ShiftEnter);
  if (mods == kShift && cp == kEsc) return emit(K::ShiftEsc);
  if (mods == kShift && cp == '\t') return emit(K::ShiftTab);
  if (cp < 0x20 || cp == 0x7F)
    control(cp);
  else
    character(cp);
}

}  // namespace q
