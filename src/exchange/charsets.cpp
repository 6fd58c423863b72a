#include "exchange/charsets.h"

#include <unicode/unistr.h>

#include "data/unicode.h"
#include "platform/cp437.h"

namespace q {

void append_windows1252(std::string& out, std::string_view text) {
  if (is_ascii(text)) {
    out += text;
    return;
  }
  const icu::UnicodeString u(text.data(), int32_t(text.size()), "windows-1252");
  std::string utf8;
  u.toUTF8String(utf8);
  out += nfc(utf8);
}

void append_undeclared(std::string& out, std::string_view text) {
  if (valid_utf8(text))
    out += nfc(text);
  else
    append_windows1252(out, text);
}

}  // namespace q
