/*
 * Turns the bytes of a vCard file into names, one card per call of next(). Physical lines are
 * joined into logical ones, split into group, property name, parameters and value, and gathered in
 * card_ until the card ends; only then is the card made into a name. One physical line is held
 * ahead in peek_, since a logical line is known to be over only when the line after it has been
 * seen. piece_, text_ and decoded_ are scratch buffers used again from line to line, so a view
 * into one lasts only until its next use. Lines and cards that give nothing are counted in
 * skipped_ and passed over.
 */
#include "exchange/vcard_read.h"

#include <algorithm>
#include <charconv>

#include "data/text.h"
#include "exchange/text_view.h"

namespace q {

namespace {

// Blanks outside the quotes go, blanks inside them stay. A quote without its partner is left as
// text, and the size check keeps a single " from counting as both ends.
std::string_view unquote(std::string_view s) {
  s = trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// The position of the first `sep` outside double quotes, npos when there is none.
size_t find_outside_quotes(std::string_view s, char sep) {
  // The quick way out for lines without quotes. When sep is missing, substr(0, npos) is the whole
  // text, so a quote anywhere sends the search through the loop below.
  const size_t at = s.find(sep);
  if (s.substr(0, at).find('"') == std::string_view::npos) return at;  // no quotes before it
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == sep && !quoted) return i;
  }
  return std::string_view::npos;
}

// Calls f with each part of s between unescaped separators (a backslash escapes the next
// character; the parts keep their escapes).
template <class F>
void each_part(std::string_view s, char sep, F f) {
  // f is called at least once, also for empty text, and empty parts count: "a;;b" gives "a", ""
  // and "b". Callers rely on this to tell fields by their position.
  size_t from = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Steps over the escaped character, so "a\;b" stays one part. A backslash at the very end just
    // ends the loop and remains in the last part.
    if (s[i] == '\\') ++i;
    else if (s[i] == sep) {
      f(s.substr(from, i - from));
      from = i + 1;
    }
  }
  f(s.substr(from));
}

// What an unescaped comma inside a value becomes.
enum class Comma { Keep, Blank, Newline };

// Removes the backslash escapes: \n and \N are a line end, \, \; \: \\ the character;
// another backslash stays as it is. A comma that starts a new line takes its blanks along.
void unescape(std::string_view s, Comma comma, std::string& out) {
  // s must not be a view into out, which is cleared or overwritten while s is still being read.
  if (s.find('\\') == std::string_view::npos &&
      (comma == Comma::Keep || s.find(',') == std::string_view::npos)) {
    out.assign(s);  // nothing to undo, as most values
    return;
  }
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      if (next == 'n' || next == 'N') ch = '\n', ++i;
      else if (next == ',' || next == ';' || next == ':' || next == '\\') ch = next, ++i;
    } else if (ch == ',' && comma == Comma::Blank) {
      ch = ' ';
    } else if (ch == ',' && comma == Comma::Newline) {
      // With Newline, "1 Main St, Floor 2" becomes two lines, "1 Main St" and "Floor 2". An
      // escaped comma was taken by the branch above and stays a comma within its line.
      ch = '\n';
      while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
    }
    out += ch;
  }
}

// Gives 0 to 15, or -1 for a character that is no hex digit; the decoder tests for -1 before it
// calculates.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void decode_quoted_printable(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must be there and valid, else the = is kept as text. "=41" gives 4 * 16 + 1 =
    // 65, the letter A, while "=4" at the end stays "=4". The result is bytes in the charset of
    // the line, so it still has to go through append_value.
    if (s[i] == '=' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += char(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else if (s[i] == '=' && i + 1 == s.size()) {
      // a soft line break left at the very end
    } else {
      out += s[i];
    }
  }
}

// The empty check is needed because all_of is true for no characters. prop_named, which looks at
// the first letter, counts on a name that passed here.
bool property_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Whether the parameters of a line (before its colon) say quoted-printable.
bool quoted_printable(std::string_view line) {
  // find gives npos for a line without a colon; min then makes the whole line the head.
  std::string_view head = line.substr(0, std::min(line.find(':'), line.size()));
  if (head.find_first_of("Qq") == std::string_view::npos) return false;  // as most lines
  constexpr std::string_view qp = "QUOTED-PRINTABLE";
  for (size_t i = 0; i + qp.size() <= head.size(); ++i)
    if (same_letters(head.substr(i, qp.size()), qp)) return true;
  return false;
}

using Prop = VcardReader::Prop;

Prop prop_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Prop> kProps[] = {
      {"BEGIN", Prop::Begin}, {"END", Prop::End}, {"VERSION", Prop::Version}, {"N", Prop::N},
      {"FN", Prop::FN}, {"ORG", Prop::Org}, {"TEL", Prop::Tel}, {"ADR", Prop::Adr},
      {"NOTE", Prop::Note}, {"CATEGORIES", Prop::Categories}, {"KIND", Prop::Kind},
      {"X-ADDRESSBOOKSERVER-KIND", Prop::Kind}, {"X-ABSHOWAS", Prop::ShowAs},
      {"X-ABLABEL", Prop::Label}, {"X-QUILLORY-SALUTATION", Prop::Salutation},
      {"X-QUILLORY-EXT", Prop::Ext}, {"X-QUILLORY-UPDATED", Prop::Updated},
  };
  char up[32];
  // Keeps the copy within up. The buffer must stay at least as long as the longest name in the
  // table, now 24 letters, or that name would end as Other.
  if (name.size() > sizeof up) return Prop::Other;
  for (size_t i = 0; i < name.size(); ++i) up[i] = upper(name[i]);
  const std::string_view u(up, name.size());
  for (const auto& [text, prop] : kProps)
    if (text[0] == u[0] && text == u) return prop;
  return Prop::Other;
}

// An Apple label: _$!<Mobile>!$_ names a kind, anything else is the user's own word.
std::string_view label_word(std::string_view v) {
  v = trim(v);
  // Four characters go at each end: the 14 of _$!<Mobile>!$_ leave 6, "Mobile". The two markers
  // cannot overlap, so the length is at least 8 and the subtraction cannot wrap.
  if (v.starts_with("_$!<") && v.ends_with(">!$_")) v = v.substr(4, v.size() - 8);
  return v;
}

}  // namespace

// What the parameters of one property line say, gathered over all of them: kinds add up as bits,
// so TYPE=HOME;TYPE=FAX keeps what each word names. pref 0 means no preference was given.
struct VcardReader::Params {
  uint8_t kinds = 0;
  int pref = 0;
  Charset charset = Charset::Undeclared;
  bool quoted_printable = false;
  bool base64 = false;
  bool uri = false;

  void prefer(int n) {
    // The lowest number wins, 1 being the strongest: PREF=3 followed by TYPE=PREF ends as 1. Zero
    // and negative numbers are ignored.
    if (n > 0 && (pref == 0 || n < pref)) pref = n;
  }
  void word(std::string_view w) {
    w = trim(w);
    if (same_letters(w, "PREF")) prefer(1);
    else if (same_letters(w, "QUOTED-PRINTABLE")) quoted_printable = true;
    else if (same_letters(w, "BASE64") || same_letters(w, "B")) base64 = true;
    else kinds |= kinds_named(w);
  }
  void parameter(std::string_view p) {
    const size_t eq = p.find('=');
    if (eq == std::string_view::npos) return word(p);  // 2.1: TEL;HOME;VOICE
    const std::string_view key = trim(p.substr(0, eq)), value = unquote(p.substr(eq + 1));
    if (same_letters(key, "TYPE")) {
      // The quotes are already off, so TYPE="HOME,VOICE" is read as two words, as TYPE=HOME,VOICE
      // is.
      each_part(value, ',', [&](std::string_view t) { word(t); });
    } else if (same_letters(key, "PREF")) {
      // n stays 0 when the value is no number or too large for an int, and prefer() then ignores
      // it.
      int n = 0;
      std::from_chars(value.data(), value.data() + value.size(), n);
      prefer(n);
    } else if (same_letters(key, "CHARSET")) {
      charset = charset_named(value);
    } else if (same_letters(key, "ENCODING")) {
      // ENCODING=BASE64 means the same as the bare word BASE64 of version 2.1, so both go through
      // word().
      word(value);
    } else if (same_letters(key, "VALUE")) {
      uri = same_letters(value, "uri");
    }
  }
};

// ---- lines ---------------------------------------------------------------------------------

bool VcardReader::physical_line(std::string& line, bool& overflow) {
  // A line may run over several buffer fills, each adding its piece. Past kMaxLine bytes the rest
  // is still read but dropped, so memory stays bounded and the next call begins at the next line.
  line.clear();
  overflow = false;
  ends_with_equals_ = false;
  bool any = false;
  while (bytes_.fill()) {
    any = true;
    std::string_view& rest = bytes_.rest();
    const char* p = rest.data();
    const size_t end = bytes_.line_end();
    const size_t room = kMaxLine - line.size();
    line.append(p, std::min(end, room));
    if (end > room) overflow = true;
    // Taken from the bytes read, not from what was kept, so a soft break is seen also on a line
    // that was cut. An empty piece leaves the answer of the piece before it.
    if (end > 0) ends_with_equals_ = p[end - 1] == '=';
    rest.remove_prefix(end);
    // Something left over means the line end was found; otherwise the buffer ran out and the line
    // goes on after the next fill.
    if (!rest.empty()) {
      bytes_.take_line_end();
      return true;
    }
  }
  // True for a last line without a line end, false only when there was nothing more to read.
  return any;
}

void VcardReader::append_capped(std::string_view from) {
  // line_ must not be longer than kMaxLine here, or room would wrap round to a huge number. It
  // holds because physical_line caps what is swapped in and this function caps what is added.
  const size_t room = kMaxLine - line_.size();
  if (from.size() > room) line_overflow_ = true;
  line_.append(from.substr(0, room));
}

bool VcardReader::logical_line() {
  // The line held from the last call comes first; the file is read only when none is held.
  if (!have_peek_ && !physical_line(peek_, peek_overflow_)) return false;
  std::swap(line_, peek_);
  line_overflow_ = peek_overflow_;
  have_peek_ = false;
  const bool qp = quoted_printable(line_);
  // An = at the end counts only in quoted-printable lines. Elsewhere it is plain text, or the
  // padding that ends base64 data.
  bool soft_break = qp && ends_with_equals_;
  while (physical_line(peek_, peek_overflow_)) {
    line_overflow_ |= peek_overflow_;
    if (soft_break) {
      // A quoted-printable soft line break: the next line goes on. (The = itself goes
      // unless the line was cut before it.)
      if (!line_.empty() && line_.back() == '=') line_.pop_back();
      append_capped(peek_);
      soft_break = ends_with_equals_;
    } else if (!peek_.empty() && (peek_.front() == ' ' || peek_.front() == '\t')) {
      // A fold. Version 2.1 folds at a blank that belongs to the text.
      append_capped(version21_ ? std::string_view(peek_) : std::string_view(peek_).substr(1));
      soft_break = qp && ends_with_equals_;
    } else {
      // This line belongs to the next logical line and waits in peek_ for the next call.
      have_peek_ = true;
      break;
    }
  }
  return true;
}

// ---- cards ---------------------------------------------------------------------------------

void VcardReader::start_card() {
  // The version flags start out false, so until a VERSION line comes a card is read by the rules
  // of 3.0. skipped_ is left alone, as it counts over the whole file.
  card_.clear();
  labels_.clear();
  version21_ = version40_ = false;
  group_card_ = false;
  in_card_ = true;
}

// True only when out was filled. A group card, which lists members, and a card without a name are
// counted as skipped instead.
bool VcardReader::finish_card(ImportedName& out) {
  in_card_ = false;
  if (group_card_) {
    ++skipped_;
    return false;
  }
  // Labels wait until the card ends because a label line may stand before or after the line it
  // belongs to. The shared group joins them: item1.X-ABLABEL adds its kinds to the phone read from
  // item1.TEL.
  for (const Label& l : labels_) {
    for (Contact::Phone& p : card_.phones)
      if (p.group == l.group) p.kinds |= l.kinds;
    for (Contact::Address& a : card_.addresses)
      if (a.group == l.group) a.kinds |= l.kinds;
  }
  if (!has_name(card_)) {
    ++skipped_;
    return false;
  }
  contact_to_name(card_, out);
  return true;
}

// True when the line ends the open card, false when reading should go on; the caller then finishes
// the card.
bool VcardReader::take_line() {
  std::string_view line = line_;
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte-order mark
  line = trim(line);
  if (line.empty()) return false;
  // Quotes matter here since a quoted parameter may itself hold a colon or semicolon. In
  // item1.TEL;TYPE=HOME:555-0100 the head is all before the colon, the group item1 and the name
  // TEL.
  const size_t colon = find_outside_quotes(line, ':');
  std::string_view head = line.substr(0, colon);
  const size_t semi = find_outside_quotes(head, ';');
  std::string_view full_name = head.substr(0, semi);
  const size_t dot = full_name.rfind('.');
  const std::string_view group = dot == std::string_view::npos ? "" : full_name.substr(0, dot);
  const std::string_view name = full_name.substr(dot == std::string_view::npos ? 0 : dot + 1);
  // Without a colon, substr(colon + 1) below would wrap to 0 and take the whole line as the value,
  // so this check has to come first.
  if (colon == std::string_view::npos || !property_name(name)) {
    ++skipped_;
    return false;
  }
  const std::string_view value = line.substr(colon + 1);
  const Prop prop = prop_named(name);

  if (prop == Prop::Begin && same_letters(trim(value), "VCARD")) {
    if (in_card_) {
      // The BEGIN line is used up here, but card_ still holds the card before. restart_ tells
      // next() to open the new card once the old one has been handed over.
      restart_ = true;  // the card before has no END: it ends here
      return true;
    }
    start_card();
    return false;
  }
  if (!in_card_) {
    ++skipped_;
    return false;
  }
  if (prop == Prop::End) return true;
  if (prop == Prop::Other) return false;  // e-mail, photo, birthday: nothing a name keeps

  Params p;
  std::string_view params = semi == std::string_view::npos ? "" : head.substr(semi + 1);
  // Semicolons inside quotes do not split. A semicolon at the end leaves params empty, which ends
  // the loop.
  while (!params.empty()) {
    const size_t at = find_outside_quotes(params, ';');
    p.parameter(params.substr(0, at));
    if (at == std::string_view::npos) break;
    params.remove_prefix(at + 1);
  }
  property(prop, group, p, value);
  return false;
}

void VcardReader::property(Prop prop, std::string_view group, const Params& p,
                           std::string_view value) {
  Contact& c = card_;
  // Called only for properties that reach the name, so an overlong line that is ignored does not
  // mark the name as cut.
  auto kept = [&] {
    if (line_overflow_) c.cut = true;
  };
  if (prop == Prop::Version) {
    version21_ = trim(value).starts_with("2.1");
    version40_ = trim(value).starts_with("4.0");
    return;
  }
  if (p.base64) return;  // a picture or a key, nothing for a name
  // Has to come before unescaping and charset conversion, which work on the real bytes. value now
  // points into decoded_, which must stay untouched until the property is stored.
  if (p.quoted_printable) {
    decode_quoted_printable(value, decoded_);
    value = decoded_;
  }
  // Decodes one part of the value (escaped) into CP437 at the end of `to`.
  auto text = [&](std::string_view part, Comma comma, std::string& to) {
    unescape(part, comma, piece_);
    append_value(piece_, p.charset, to);
  };
  // Version 2.1 knows no lists inside a part, so a comma there is text.
  const Comma list = version21_ ? Comma::Keep : Comma::Blank;

  if (prop == Prop::N) {
    kept();
    // The order is that of the N value: "Smith;John;Q.;Mr.;Jr." fills family, given, middle,
    // prefix and suffix. Parts after the fifth are ignored, and missing ones leave their field as
    // it was.
    std::string* parts[] = {&c.family, &c.given, &c.middle, &c.prefix, &c.suffix};
    size_t i = 0;
    each_part(value, ';', [&](std::string_view part) {
      if (i < std::size(parts)) {
        parts[i]->clear();
        text(part, list, *parts[i]);
      }
      ++i;
    });
  } else if (prop == Prop::FN) {
    kept();
    c.full.clear();
    text(value, Comma::Keep, c.full);
  } else if (prop == Prop::Org) {
    kept();
    c.org.clear();
    bool first = true;
    each_part(value, ';', [&](std::string_view part) {
      if (first) text(part, Comma::Keep, c.org);  // the organisation; its units follow
      first = false;
    });
  } else if (prop == Prop::Tel) {
    kept();
    add_phone(group, p, value);
  } else if (prop == Prop::Adr) {
    kept();
    add_address(group, p, value);
  } else if (prop == Prop::Note) {
    kept();
    // Several NOTE lines in a card are joined with a blank, where most other properties replace
    // the earlier value.
    if (!c.note.empty()) c.note += ' ';
    text(value, Comma::Keep, c.note);
  } else if (prop == Prop::Categories) {
    kept();
    text_.clear();
    append_value(value, p.charset, text_);  // the escapes stay for the list
    c.add_category_list(text_);
  } else if (prop == Prop::Kind) {
    std::string_view kind = trim(value);
    if (same_letters(kind, "group")) group_card_ = true;
    else if (same_letters(kind, "org") || same_letters(kind, "organization")) c.business = true;
  } else if (prop == Prop::ShowAs) {
    if (same_letters(trim(value), "COMPANY")) c.business = true;
  } else if (prop == Prop::Label) {
    // A label without a group would match every phone and address that has none either. The limit
    // keeps a card full of labels from growing the list without end.
    if (!group.empty() && labels_.size() < Contact::kMaxPhones + Contact::kMaxAddresses)
      labels_.push_back({std::string(group), kinds_named(label_word(value))});
  } else if (prop == Prop::Salutation) {
    kept();
    c.salutation.clear();
    text(value, Comma::Keep, c.salutation);
  } else if (prop == Prop::Ext) {
    // Set even for an empty value, so that an extension given as empty differs from none given.
    c.has_ext = true;
    c.ext.clear();
    text(value, Comma::Keep, c.ext);
  } else if (prop == Prop::Updated) {
    c.updated = iso_date(value);
  }
}

void VcardReader::add_phone(std::string_view group, const Params& p, std::string_view value) {
  // Null means the card takes no more phones; the line is then dropped.
  Contact::Phone* phone = card_.add_phone();
  if (!phone) return;
  // v and ext are views into piece_, so it must not be written again before both are appended
  // below.
  unescape(value, Comma::Keep, piece_);
  std::string_view v = piece_;  // blanks in front are the number's own, as in every field
  std::string_view ext;
  if (p.uri || (version40_ && starts_letters(trim(v), "tel:"))) {
    v = trim(v);
    if (starts_letters(v, "tel:")) v.remove_prefix(4);
    // tel:+1-555-555-0100;ext=12;phone-context=...
    size_t semi = v.find(';');
    for (std::string_view rest = semi == std::string_view::npos ? "" : v.substr(semi + 1); !rest.empty();) {
      size_t next = rest.find(';');
      std::string_view param = rest.substr(0, next);
      if (starts_letters(param, "ext=")) ext = param.substr(4);
      rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    }
    v = v.substr(0, semi);
  }
  append_value(v, p.charset, phone->number);
  append_value(ext, p.charset, phone->ext);
  phone->kinds = p.kinds;
  phone->pref = p.pref;
  phone->group.assign(group);
}

void VcardReader::add_address(std::string_view group, const Params& p, std::string_view value) {
  Contact::Address* a = card_.add_address();
  if (!a) return;
  // The parts in the order of the ADR value. The null stands for the street, third in line, which
  // the i == 2 branch handles, so it is never dereferenced.
  std::string* parts[] = {&a->pobox, &a->ext, nullptr, &a->city, &a->region, &a->code, &a->country};
  const Comma list = version21_ ? Comma::Keep : Comma::Blank;
  size_t i = 0;
  each_part(value, ';', [&](std::string_view part) {
    if (i == 2) {
      // The street: its lines end at \n, and from 3.0 on each value of a list is a line too.
      unescape(part, version21_ ? Comma::Keep : Comma::Newline, piece_);
      if (!piece_.empty()) put_street(card_, *a, piece_, 0, p.charset);
    } else if (i < std::size(parts)) {
      unescape(part, list, text_);
      append_value(text_, p.charset, *parts[i]);
    }
    ++i;
  });
  a->kinds = p.kinds;
  a->pref = p.pref;
  a->group.assign(group);
}

bool VcardReader::next(ImportedName& out) {
  while (logical_line()) {
    if (!take_line()) continue;
    // finish_card must run before start_card, which clears the card it reads. A card that gives no
    // name does not end the loop; the next one is tried.
    const bool got = finish_card(out);
    if (restart_) {
      restart_ = false;
      start_card();
    }
    if (got) return true;
  }
  // finish_card closes the card, so another call at the end of the file returns false. A stopped
  // or failed read looks like the end here too and may yield half a card; ImportSource::next
  // checks for both and does not report it as a record.
  if (in_card_ && finish_card(out)) return true;  // the file ends inside a card
  return false;
}

}  // namespace q
