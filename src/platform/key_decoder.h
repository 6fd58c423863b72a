// Turns the bytes a terminal sends into keys. Pure: no I/O and no clock; the caller feeds
// bytes as they arrive and says how much time passed without any, which is what tells a
// lone Esc from the start of an escape sequence.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace q {

class KeyDecoder {
 public:
  // Silence after an ESC byte that makes it the Esc key.
  static constexpr int kEscDelayMs = 25;

  void feed(std::string_view bytes);
  // ms milliseconds passed since the last feed or elapsed call with no byte arriving.
  void elapsed(int ms);
  // The next decoded key. Unknown sequences never show up here; a character code page
  // 437 lacks (or a broken UTF-8 byte) comes as K::Unmappable.
  std::optional<Key> pop();
  // The next key, left in place.
  std::optional<Key> peek() const;

  bool has_key() const { return !keys_.empty(); }
  // Bytes of an unfinished sequence are held: more bytes or elapsed time will settle them.
  bool mid_sequence() const { return state_ != State::Ground; }

  // What the terminal said about itself in answer to the start-up queries; never keys.
  struct Replies {
    bool kitty_keys = false;   // "CSI ? flags u" with flag 1: the kitty keyboard protocol is on
    bool other_keys = false;   // "CSI > 4 ; n m", n > 0: xterm's modifyOtherKeys is on
    bool attributes = false;   // "CSI ? ... c": the primary device attributes, asked last
  };
  const Replies& replies() const { return replies_; }

 private:
  enum class State { Ground, Esc, Csi, Ss3, LinuxFkey, SkipCsi, Utf8 };

  void take(uint8_t b);
  void ground(uint8_t b);
  void after_esc(uint8_t b);
  void in_sequence(uint8_t b);
  void linux_fkey(uint8_t b);
  void skip_sequence(uint8_t b);
  void in_utf8(uint8_t b);
  void leave_sequence(uint8_t b);

  void control(uint32_t c);
  void character(char32_t c);
  void finish_sequence(uint8_t final);
  void take_reply(char marker, uint8_t final);
  void code_point_key(uint32_t cp, uint32_t mods);
  void emit(K k) { keys_.push_back(key(k)); }

  State state_ = State::Ground;
  std::string params_;  // parameter bytes of the escape sequence being read
  char32_t cp_ = 0;     // UTF-8 character being read
  int utf8_left_ = 0, utf8_len_ = 0;
  int idle_ms_ = 0;
  std::deque<Key> keys_;
  Replies replies_;
};

}  // namespace q
