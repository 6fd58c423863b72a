// F1 help, available wherever the program waits for a key.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/keys.h"

namespace q {

struct Session;

// Shows the help text of a topic in a window until a key is pressed.
void show_help(Session& s, const std::string& topic);
// Waits for a key; F1 shows the topic's help and waits again.
Key read_key(Session& s, const std::string& topic);
// The same, watching: no key when `changed` said yes while it waited (see
// Keyboard::get_watching), so that a list can show what others stored and wait again.
std::optional<Key> read_key(Session& s, const std::string& topic,
                            const std::function<bool()>& changed);

}  // namespace q
