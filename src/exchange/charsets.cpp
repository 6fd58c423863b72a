#include "exchange/charsets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/cp437.h"

namespace q {

namespace {

// ---- what a character becomes --------------------------------------------------------------

// The nearest CP437 letters of characters CP437 lacks, in code-point order. Texts are CP437
// bytes (\x94 is ö).
struct Near {
  char32_t c;
  const char* to;
};
constexpr Near kNear[] = {
    {0x00A6, "|"},   {0x00A8, "\""},  {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00AF, "-"},
    {0x00B3, "3"},   {0x00B4, "'"},   {0x00B8, ","},   {0x00B9, "1"},   {0x00BE, "3/4"},
    {0x00C0, "A"},   {0x00C1, "A"},   {0x00C2, "A"},   {0x00C3, "A"},   {0x00C8, "E"},
    {0x00CA, "E"},   {0x00CB, "E"},   {0x00CC, "I"},   {0x00CD, "I"},   {0x00CE, "I"},
    {0x00CF, "I"},   {0x00D0, "D"},   {0x00D2, "O"},   {0x00D3, "O"},   {0x00D4, "O"},
    {0x00D5, "O"},   {0x00D7, "x"},   {0x00D8, "O"},   {0x00D9, "U"},   {0x00DA, "U"},
    {0x00DB, "U"},   {0x00DD, "Y"},   {0x00DE, "Th"},  {0x00E3, "a"},   {0x00F0, "d"},
    {0x00F5, "o"},   {0x00F8, "o"},   {0x00FD, "y"},   {0x00FE, "th"},
    // Latin Extended-A (U+0100 to U+017F) comes from kExtendedA below.
    {0x01A0, "O"},   {0x01A1, "o"},   {0x01AF, "U"},   {0x01B0, "u"},   {0x0218, "S"},
    {0x0219, "s"},   {0x021A, "T"},   {0x021B, "t"},   {0x02BC, "'"},   {0x02C6, "^"},
    {0x02DC, "~"},
    // Cyrillic, as passports spell it.
    {0x0401, "Yo"},  {0x0404, "Ye"},  {0x0406, "I"},   {0x0407, "Yi"},  {0x0410, "A"},
    {0x0411, "B"},   {0x0412, "V"},   {0x0413, "G"},   {0x0414, "D"},   {0x0415, "E"},
    {0x0416, "Zh"},  {0x0417, "Z"},   {0x0418, "I"},   {0x0419, "Y"},   {0x041A, "K"},
    {0x041B, "L"},   {0x041C, "M"},   {0x041D, "N"},   {0x041E, "O"},   {0x041F, "P"},
    {0x0420, "R"},   {0x0421, "S"},   {0x0422, "T"},   {0x0423, "U"},   {0x0424, "F"},
    {0x0425, "Kh"},  {0x0426, "Ts"},  {0x0427, "Ch"},  {0x0428, "Sh"},  {0x0429, "Shch"},
    {0x042A, ""},    {0x042B, "Y"},   {0x042C, ""},    {0x042D, "E"},   {0x042E, "Yu"},
    {0x042F, "Ya"},  {0x0430, "a"},   {0x0431, "b"},   {0x0432, "v"},   {0x0433, "g"},
    {0x0434, "d"},   {0x0435, "e"},   {0x0436, "zh"},  {0x0437, "z"},   {0x0438, "i"},
    {0x0439, "y"},   {0x043A, "k"},   {0x043B, "l"},   {0x043C, "m"},   {0x043D, "n"},
    {0x043E, "o"},   {0x043F, "p"},   {0x0440, "r"},   {0x0441, "s"},   {0x0442, "t"},
    {0x0443, "u"},   {0x0444, "f"},   {0x0445, "kh"},  {0x0446, "ts"},  {0x0447, "ch"},
    {0x0448, "sh"},  {0x0449, "shch"}, {0x044A, ""},   {0x044B, "y"},   {0x044C, ""},
    {0x044D, "e"},   {0x044E, "yu"},  {0x044F, "ya"},  {0x0451, "yo"},  {0x0454, "ye"},
    {0x0456, "i"},   {0x0457, "yi"},  {0x0490, "G"},   {0x0491, "g"},
    {0x1E9E, "SS"},
    // Latin Extended Additional (U+1EA0 to U+1EF9, Vietnamese) comes from kVietnamese below.
    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, ","},   {0x201B, "'"},
    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},  {0x2020, "+"},
    {0x2021, "+"},   {0x2026, "..."}, {0x2030, "%"},   {0x2032, "'"},   {0x2033, "\""},
    {0x2039, "<"},   {0x203A, ">"},   {0x2044, "/"},   {0x20AC, "EUR"}, {0x2116, "No"},
    {0x2122, "TM"},  {0x2212, "-"},
};

// U+0100 to U+017F by their base letters; a blank stands for an entry of kExtendedAOwn.
constexpr std::string_view kExtendedA =
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "Ii  JjKkkLlLlLlL"
    "lLlNnNnNn NnOoOo" "    RrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "  UuWwYyYZzZzZzs";
constexpr Near kExtendedAOwn[] = {
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0149, "'n"}, {0x0150, "\x99"}, {0x0151, "\x94"},
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0170, "\x9A"}, {0x0171, "\x81"},
};
// U+1EA0 to U+1EF9 by their base letters.
constexpr std::string_view kVietnamese =
    "AaAaAaAaAaAaAaAaAaAaAaAa" "EeEeEeEeEeEeEeEe" "IiIi" "OoOoOoOoOoOoOoOoOoOoOoOo"
    "UuUuUuUuUuUuUu" "YyYyYyYy";

bool invisible(char32_t c) {
  return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFE0E || c == 0xFE0F ||
         c == 0xFEFF;
}

bool combining(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

bool wide_space(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The printable ASCII characters, for the full-width forms that stand for them.
constexpr std::string_view kPrintableAscii =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// The nearest letters of a character CP437 lacks; a null view when there are none (an empty
// one when the character is best left out).
std::string_view near_letters(char32_t c) {
  if (c >= 0x0100 && c <= 0x017F) {
    if (kExtendedA[c - 0x0100] != ' ') return kExtendedA.substr(c - 0x0100, 1);
    for (const Near& n : kExtendedAOwn)
      if (n.c == c) return n.to;
  }
  if (c >= 0x1EA0 && c <= 0x1EF9) return kVietnamese.substr(c - 0x1EA0, 1);
  if (wide_space(c)) return " ";
  if (c >= 0xFF01 && c <= 0xFF5E) return kPrintableAscii.substr(c - 0xFF01, 1);
  auto it = std::lower_bound(std::begin(kNear), std::end(kNear), c,
                             [](const Near& n, char32_t x) { return n.c < x; });
  if (it != std::end(kNear) && it->c == c) return it->to;
  return {};
}

// What a character above ASCII becomes.
struct Folding {
  enum Kind : uint8_t { Byte, Letters, Drop, Accent, Unknown } kind;
  uint8_t byte = 0;     // Byte: the CP437 byte
  std::string_view to;  // Letters: the nearest letters
};

Folding fold_uncached(char32_t c) {
  if (invisible(c)) return {Folding::Drop};
  if (combining(c)) return {Folding::Accent};
  int b = unicode_to_cp437(c);
  // CP437's pictures of the control bytes stand for those bytes on screen; a typed arrow or
  // smiley maps the same way the keyboard maps it.
  if (b >= 0) return {Folding::Byte, uint8_t(b)};
  if (std::string_view to = near_letters(c); to.data()) return {Folding::Letters, 0, to};
  return {Folding::Unknown};
}

// Characters below U+0500 (Latin, Greek, Cyrillic) are looked up in a table built once.
constexpr char32_t kTableEnd = 0x0500;

const std::vector<Folding>& folding_table() {
  static const std::vector<Folding> table = [] {
    std::vector<Folding> t;
    t.reserve(kTableEnd - 0x80);
    for (char32_t c = 0x80; c < kTableEnd; ++c) t.push_back(fold_uncached(c));
    return t;
  }();
  return table;
}

Folding fold(char32_t c) { return c < kTableEnd ? folding_table()[c - 0x80] : fold_uncached(c); }

// An accent that joins the letter before it, where CP437 has the pair: the base letters and
// what each becomes, two characters at a time.
struct Accent {
  char32_t mark;
  std::u32string_view pairs;
};
constexpr Accent kAccents[] = {
    {0x0300, U"aàeèiìoòuù"},       {0x0301, U"aáeéiíoóuúEÉ"}, {0x0302, U"aâeêiîoôuû"},
    {0x0303, U"nñNÑ"},             {0x0308, U"aäeëiïoöuüyÿAÄOÖUÜ"},
    {0x030A, U"aåAÅ"},             {0x0327, U"cçCÇ"},
};

// The CP437 byte of a letter and an accent together; -1 when CP437 lacks it.
int join_accent(char letter, char32_t mark) {
  for (const Accent& a : kAccents) {
    if (a.mark != mark) continue;
    for (size_t i = 0; i + 1 < a.pairs.size(); i += 2)
      if (a.pairs[i] == char32_t(uint8_t(letter))) return unicode_to_cp437(a.pairs[i + 1]);
  }
  return -1;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Writes characters as CP437, counting the replaced ones; remembers whether the last byte
// written is a plain letter an accent may still join.
struct Sink {
  std::string& out;
  size_t replaced = 0;
  bool joinable = false;

  void ascii(std::string_view run) {
    out.append(run);
    joinable = ascii_letter(run.back());
  }

  void put(char32_t c) {
    if (c < 0x80) {
      out += char(c);
      joinable = ascii_letter(char(c));
      return;
    }
    Folding f = fold(c);
    switch (f.kind) {
      case Folding::Byte:
        out += char(f.byte);
        break;
      case Folding::Letters:
        out += f.to;
        ++replaced;
        break;
      case Folding::Drop:
        return;  // invisible: the letter before may still take an accent
      case Folding::Accent: {
        int b = joinable ? join_accent(out.back(), c) : -1;
        if (b >= 0) out.back() = char(b);
        else ++replaced;  // the accent is dropped, the letter stays
        break;
      }
      case Folding::Unknown:
        out += '?';
        ++replaced;
        break;
    }
    joinable = false;
  }
};

// The length of the UTF-8 sequence at s[i], 0 when it is not well-formed (or cut short);
// the character in c.
size_t decode(std::string_view s, size_t i, char32_t& c) {
  const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
  const uint8_t b0 = b(0);
  size_t n;
  char32_t min;
  if (b0 < 0x80) {
    c = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

// Whether the bytes from i on are the first bytes of a character that the next piece
// completes.
bool unfinished(std::string_view s, size_t i) {
  const uint8_t b0 = uint8_t(s[i]);
  const size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (n == 0 || i + n <= s.size()) return false;
  for (size_t k = i + 1; k < s.size(); ++k)
    if ((uint8_t(s[k]) & 0xC0) != 0x80) return false;
  return true;
}

// Converts s; stops before an unfinished last character when `partial` is given and puts
// its bytes there.
void utf8_into(Sink& sink, std::string_view s, std::string* partial) {
  size_t i = 0;
  while (i < s.size()) {
    size_t run = i;
    while (run < s.size() && uint8_t(s[run]) < 0x80) ++run;
    if (run > i) {
      sink.ascii(s.substr(i, run - i));
      i = run;
      if (i == s.size()) break;
    }
    char32_t c;
    size_t n = decode(s, i, c);
    if (n == 0) {
      if (partial && unfinished(s, i)) {
        partial->assign(s.substr(i));
        return;
      }
      sink.put(0xFFFD);  // a byte that is no character: a question mark
      i += 1;
      continue;
    }
    sink.put(c);
    i += n;
  }
}

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

size_t utf8_to_cp437(std::string_view utf8, std::string& out) {
  Sink sink{out};
  utf8_into(sink, utf8, nullptr);
  return sink.replaced;
}

size_t windows1252_to_cp437(std::string_view text, std::string& out) {
  Sink sink{out};
  for (char ch : text) {
    const uint8_t b = uint8_t(ch);
    if (b >= 0x80 && b < 0xA0) sink.put(kWindows1252[b - 0x80] ? kWindows1252[b - 0x80] : 0xFFFD);
    else sink.put(b);  // the rest of the code page is Latin-1, U+00A0 to U+00FF
  }
  return sink.replaced;
}

size_t undeclared_to_cp437(std::string_view text, std::string& out) {
  return valid_utf8(text) ? utf8_to_cp437(text, out) : windows1252_to_cp437(text, out);
}

void Utf8ToCp437::feed(std::string_view bytes, std::string& out) {
  Sink sink{out};
  if (held_) {
    out += held_;
    held_ = 0;
    sink.joinable = true;
  }
  // A letter at the end is held back: an accent in the next piece may still join it.
  auto done = [&] {
    if (sink.joinable) {
      held_ = out.back();
      out.pop_back();
    }
    replaced_ += sink.replaced;
  };
  if (!partial_.empty()) {
    // Complete the character split at the end of the last piece.
    size_t take = 0;
    while (take < bytes.size() && partial_.size() + take < 4 &&
           (uint8_t(bytes[take]) & 0xC0) == 0x80)
      ++take;
    partial_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (bytes.empty() && unfinished(partial_, 0)) return done();
    const std::string joined = std::move(partial_);
    partial_.clear();
    utf8_into(sink, joined, nullptr);
  }
  utf8_into(sink, bytes, &partial_);
  done();
}

void Utf8ToCp437::finish(std::string& out) {
  if (held_) out += held_;
  held_ = 0;
  if (!partial_.empty()) {
    Sink sink{out};
    utf8_into(sink, partial_, nullptr);
    replaced_ += sink.replaced;
    partial_.clear();
  }
}

void append_utf8_of(std::string& out, std::string_view cp437) {
  struct Glyph {
    char bytes[3];
    uint8_t size;
  };
  static const std::array<Glyph, 256> glyphs = [] {
    std::array<Glyph, 256> g{};
    for (int b = 0; b < 256; ++b) {
      std::string u;
      append_utf8(u, cp437_to_unicode(uint8_t(b)));  // every glyph is at most 3 bytes
      g[b].size = uint8_t(u.size());
      std::copy(u.begin(), u.end(), g[b].bytes);
    }
    return g;
  }();
  size_t i = 0;
  while (i < cp437.size()) {
    size_t run = i;  // printable ASCII is its own glyph
    while (run < cp437.size() && uint8_t(cp437[run]) - 32u < 95u) ++run;
    out.append(cp437.data() + i, run - i);
    if (run == cp437.size()) break;
    const Glyph& g = glyphs[uint8_t(cp437[run])];
    out.append(g.bytes, g.size);
    i = run + 1;
  }
}

}  // namespace q
