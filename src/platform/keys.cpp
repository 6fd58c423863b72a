#include "platform/keys.h"

#include <iterator>

#include "platform/cp437.h"

namespace q {

namespace {
// In the order of enum K.
constexpr const char* kNames[] = {
    "None",      "Char",      "Esc",        "Enter",     "Backspace", "Tab",  "Shift-Tab",
    "Home",      "End",       "Up",         "Down",      "Left",      "Right", "PgUp",
    "PgDn",      "Ctrl-PgUp", "Ctrl-PgDn",  "Ins",       "Del",       "F1",   "F2",
    "F3",        "F4",        "F5",         "F6",        "F7",        "F8",   "F9",
    "F10",       "Shift-Esc", "Shift-Enter", "Ctrl-F",   "Redraw",    "Unmappable",
};
static_assert(std::size(kNames) == size_t(K::Unmappable) + 1);
}  // namespace

std::string key_name(const Key& k) {
  if (is_char(k)) {
    std::string typed = "'";
    append_utf8(typed, k.ch);
    return typed + "'";
  }
  size_t i = size_t(k.code);
  return i < std::size(kNames) ? kNames[i] : "K(" + std::to_string(i) + ")";
}

}  // namespace q
