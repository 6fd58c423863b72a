// The keyboard as the program sees it.
#pragma once
#include "platform/keys.h"

namespace q {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Wait for the next key. The screen is brought up to date first.
  virtual Key get() = 0;
  // Is a key waiting? Never waits; never takes the key.
  virtual bool key_waiting() = 0;
};

}  // namespace q
