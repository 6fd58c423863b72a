// Text from other programs as the system keeps it, UTF-8 in Normalisation Form C: UTF-8 as it
// comes, the Windows code page that old mail programs write, or code page 437. Every
// character is kept; none is replaced.
#pragma once
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace q {

// Appends text of the Windows code page (1252).
void append_windows1252(std::string& out, std::string_view text);
// Appends text that does not say its character set: UTF-8 when it is valid UTF-8, otherwise
// the Windows code page (a valid UTF-8 text with accents practically never is anything else).
void append_undeclared(std::string& out, std::string_view text);
// Text of code page 437 is platform/cp437.h's append_cp437_text.

}  // namespace q
