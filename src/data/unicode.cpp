#include "data/unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace q {

namespace {

// Accents off (after splitting them from their letters), Latin letters to their ASCII base,
// then capitals. Made once per thread: building a transliterator takes milliseconds.
icu::Transliterator& folder() {
  thread_local std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        "NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII; Any-Upper", UTRANS_FORWARD, err));
    if (U_FAILURE(err) || !made) throw std::runtime_error("the text folding of ICU is missing");
    return made;
  }();
  return *t;
}

}  // namespace

char32_t next_char(std::string_view s, size_t& i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int32_t at = int32_t(i);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), at, int32_t(s.size()), c);
  if (c < 0) {
    ++i;
    return raw_byte(b);
  }
  i = size_t(at);
  return char32_t(c);
}

int char_columns(char32_t c) {
  if (c < 0x300 || is_raw_byte(c)) return 1;
  const int8_t type = u_charType(UChar32(c));
  if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
  const int wide = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
  return wide == U_EA_WIDE || wide == U_EA_FULLWIDTH ? 2 : 1;
}

size_t columns(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++n;
      ++i;
    } else {
      n += size_t(char_columns(next_char(s, i)));
    }
  }
  return n;
}

namespace {

// How many of the first n bytes are ASCII.
size_t ascii_run(std::string_view s, size_t n) {
  size_t i = 0;
  for (uint64_t w; i + 8 <= n; i += 8) {  // eight bytes at a time: a field is mostly blanks
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

Fit fit_columns(std::string_view s, size_t cols) {
  // Plain ASCII, as most fields, is a column a byte.
  size_t i = ascii_run(s, std::min(s.size(), cols));
  if (i == s.size() || (i == cols && static_cast<unsigned char>(s[i]) < 0x80)) return {i, i};
  size_t used = i;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      if (used == cols) break;
      ++used;
      ++i;
      continue;
    }
    size_t next = i;
    const int w = char_columns(next_char(s, next));
    if (used + size_t(w) > cols || (w > 0 && used == cols)) break;
    used += size_t(w);
    i = next;
  }
  return {i, used};
}

Fit char_at(std::string_view s, size_t i) {
  size_t end = i;
  const int cols = char_columns(next_char(s, end));
  for (size_t next = end; next < s.size(); end = next)
    if (char_columns(next_char(s, next)) != 0) break;
  return {end - i, size_t(cols)};
}

size_t last_char_start(std::string_view s) {
  size_t last = 0;
  for (size_t i = 0; i < s.size(); i += char_at(s, i).bytes) last = i;
  return last;
}

char32_t upper_char(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  return is_raw_byte(c) ? c : char32_t(u_toupper(UChar32(c)));
}

size_t bytes_of_chars(std::string_view s, size_t n) {
  size_t i = ascii_run(s, std::min(s.size(), n));
  if (i == s.size() || (i == n && static_cast<unsigned char>(s[i]) < 0x80)) return i;
  for (size_t taken = i; i < s.size();) {
    size_t next = i;
    const char32_t c = next_char(s, next);
    if (char_columns(c) > 0 || c < 0x300) {  // a mark rides on the character before it
      if (taken == n) break;
      ++taken;
    }
    i = next;
  }
  return i;
}

bool valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();)
    if (is_raw_byte(next_char(bytes, i))) return false;
  return true;
}

std::string nfc(std::string_view s) {
  if (is_ascii(s) || !valid_utf8(s)) return std::string(s);
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err)) return std::string(s);
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
  if (n->isNormalized(u, err) && U_SUCCESS(err)) return std::string(s);
  err = U_ZERO_ERROR;
  const icu::UnicodeString normal = n->normalize(u, err);
  if (U_FAILURE(err)) return std::string(s);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

void fold_into(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const char b = s[i];
    if (static_cast<unsigned char>(b) < 0x80) {
      out += (b >= 'a' && b <= 'z') ? char(b - 'a' + 'A') : b;
      ++i;
      continue;
    }
    size_t end = i;  // a run of well-formed characters beyond ASCII
    while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) {
      size_t next = end;
      if (is_raw_byte(next_char(s, next))) break;
      end = next;
    }
    if (end == i) {  // a byte that is not UTF-8 stays as it is
      out += b;
      ++i;
      continue;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data() + i, int32_t(end - i)));
    folder().transliterate(u);
    u.toUTF8String(out);
    i = end;
  }
}

std::string folded(std::string_view s) {
  std::string out;
  fold_into(out, s);
  return out;
}

}  // namespace q
