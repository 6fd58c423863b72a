#include "ui/form.h"

#include "data/session.h"
#include "data/text.h"
#include "data/unicode.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "ui/help_window.h"

namespace q {

std::string mode_message(int action) {
  switch (action) {
    case 1: return "Record will be Added";
    case 2: return "Record will be Changed";
    case 3: return "Press Enter to Delete";
    default: return "";
  }
}

Form::Form(Session& s, Window& w, std::string help_topic)
    : s_(s), w_(w), help_(std::move(help_topic)) {
  field_attr = attr(kBlack, kCyan);
  active_attr = attr(kBlack, kLightGray);
}

int Form::add(Field f) {
  fields_.push_back(std::move(f));
  return int(fields_.size());
}

namespace {
// A field's text is edited by columns, the cursor always at the start of a character.
size_t byte_at(std::string_view v, size_t col) { return bytes_in_columns(v, col); }

// The column where the character before the one at `col` starts.
size_t column_before(std::string_view v, size_t col) {
  size_t c = 0, start = 0;
  for (size_t i = 0; i < v.size() && c < col;) {
    start = c;
    const Fit ch = char_at(v, i);
    i += ch.bytes;
    c += ch.cols;
  }
  return start;
}

// The column where the character after the one at `col` starts.
size_t column_after(std::string_view v, size_t col) {
  const size_t at = byte_at(v, col);
  return at < v.size() ? col + char_at(v, at).cols : col;
}

// Types c at column pos: inserted, when the blanks at the end make room for it, or over what
// stands there (a wide character over two narrow ones, a narrow one over a wide one and a
// blank). False, and v unchanged, when it does not fit.
bool type_char(std::string& v, size_t pos, char32_t c, bool insert) {
  const size_t w = size_t(char_columns(c));
  if (w == 0 || pos + w > columns(v)) return false;
  std::string ch;
  append_utf8(ch, c);
  const size_t at = byte_at(v, pos);
  if (insert) {
    if (v.size() < w || v.find_first_not_of(' ', v.size() - w) != std::string::npos) return false;
    v.erase(v.size() - w);
    v.insert(at, ch);
    return true;
  }
  size_t end = at, freed = 0;
  while (freed < w) {
    const Fit over = char_at(v, end);
    end += over.bytes;
    freed += over.cols;
  }
  v.replace(at, end - at, ch + std::string(freed - w, ' '));
  return true;
}

// Takes out the character at column pos; blanks at the end keep the field's width.
void delete_char(std::string& v, size_t pos) {
  const size_t at = byte_at(v, pos);
  if (at >= v.size()) return;
  const Fit gone = char_at(v, at);
  v.erase(at, gone.bytes);
  v.append(gone.cols, ' ');
}

std::string without_leading_blanks(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}
}  // namespace

std::string number_text(long value, int width) {
  std::string digits = std::to_string(value);
  if (value < 0 || int(digits.size()) > width) return std::string(size_t(width), '*');
  return right(digits, size_t(width));
}

std::optional<long> number_value(std::string_view text) {
  std::string t = clip(without_leading_blanks(text));
  if (t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return t.empty() ? 0 : std::stol(t);
}

void Form::draw(int n, bool active) {
  const Field& f = fields_[size_t(n - 1)];
  if (f.width == 0 || !f.value) return;
  uint8_t a = active ? active_attr : field_attr;
  std::string v = pad(*f.value, size_t(f.width * f.lines));
  if (f.numeric && !active) v = right(clip(without_leading_blanks(v)), size_t(f.width));
  for (int i = 0; i < f.lines; ++i)
    w_.put(f.row + i, f.col, cut(std::string_view(v).substr(byte_at(v, size_t(i * f.width))), size_t(f.width)), a);
}

void Form::show() {
  for (int n = 1; n <= int(fields_.size()); ++n) draw(n, false);
}

int Form::visible_before(int n) const {
  for (int m = n - 1; m >= 1; --m)
    if (fields_[size_t(m - 1)].width > 0) return m;
  return 0;
}

Step Form::apply_rule(int n, Key key) {
  Step st = rule ? rule(n, key) : Step{};
  if (st.go != Go::Default) return st;
  if (n == 1 && key.code == K::Esc) return leave();
  return next();
}

Form::End Form::run(int start) {
  cur_ = start;
  Key arrival = key(K::None);
  show();
  for (;;) {
    if (cur_ < 1) cur_ = 1;
    if (cur_ > int(fields_.size())) return End::Left;
    Field& f = fields_[size_t(cur_ - 1)];
    Step st;
    if (f.width == 0 && !f.waits) {
      st = apply_rule(cur_, arrival);
    } else if (f.waits) {
      if (before_wait) before_wait();
      s_.scr.show_cursor(false);
      Key k = read_key(s_, f.help.empty() ? help_ : f.help);
      if (k.code == K::ShiftEsc) return End::Quit;
      arrival = k;
      st = apply_rule(cur_, k);
    } else {
      Key done;
      Edit e = edit(cur_, done);
      if (e == Edit::Quit) return End::Quit;
      if (e == Edit::Back) {
        int m = visible_before(cur_);
        if (m > 0) cur_ = m;
        continue;
      }
      if (e == Edit::EscBack) {
        int m = visible_before(cur_);
        cur_ = m > 0 ? m : 1;
        arrival = key(K::Esc);
        continue;
      }
      if (e == Edit::SweepAll) {
        End end;
        bool ended = false;
        if (sweep(cur_, end, ended) && ended) return end;
        arrival = key(K::ShiftEnter);
        continue;
      }
      arrival = done;
      st = apply_rule(cur_, done);
    }
    switch (st.go) {
      case Go::Leave: return End::Left;
      case Go::Stay: break;
      case Go::Goto: cur_ = st.to; break;
      default: ++cur_; break;
    }
  }
}

// Shift-Enter: every field is taken over as it stands and the rules run from `from` on.
// Stops where a rule keeps the cursor, ends where a rule leaves, and hands back to the main
// loop when a rule sends the cursor backwards (an add form starting on its next name).
bool Form::sweep(int from, End& end, bool& ended) {
  int g = from;
  while (g >= 1 && g <= int(fields_.size())) {
    Step st = apply_rule(g, key(K::ShiftEnter));
    switch (st.go) {
      case Go::Leave: end = End::Left; ended = true; return true;
      case Go::Stay: cur_ = g; return true;
      case Go::Goto:
        if (st.to <= g) { cur_ = st.to; return true; }
        g = st.to;
        break;
      default: ++g; break;
    }
  }
  end = End::Left;
  ended = true;
  return true;
}

Form::Edit Form::edit(int n, Key& completing) {
  Field& f = fields_[size_t(n - 1)];
  std::string& v = *f.value;
  const size_t total = size_t(f.width * f.lines);
  v = pad(f.numeric ? without_leading_blanks(v) : v, total);
  const std::string original = v;
  size_t pos = 0;  // the cursor's column in the field, always at the start of a character
  bool arrived = true;  // no key taken yet in this visit
  for (;;) {
    draw(n, true);
    w_.cursor_in_field(f.row + int(pos) / f.width, f.col + int(pos) % f.width, f.row, f.col,
                       f.lines, f.width);
    s_.scr.show_cursor(true);
    s_.scr.insert_cursor(s_.insert_mode);
    if (before_wait) before_wait();
    Key k = read_key(s_, f.help.empty() ? help_ : f.help);
    const bool first_key = arrived;
    arrived = false;
    switch (k.code) {
      case K::Char: {
        const char32_t c = f.upper ? upper_char(k.ch) : k.ch;
        if ((f.allow && !f.allow(c)) || (f.numeric && (c < '0' || c > '9'))) {
          s_.scr.beep();
          arrived = first_key;
          break;
        }
        std::string typed = first_key && (f.numeric || f.replaced_by_typing) ? std::string(total, ' ') : v;
        if (!type_char(typed, pos, c, s_.insert_mode)) {  // it would push a character out
          s_.scr.beep();
          arrived = first_key;
          break;
        }
        v = std::move(typed);
        pos += size_t(char_columns(c));
        if (pos == total) {  // typing into the last position completes the field
          completing = k;
          draw(n, false);
          return Edit::Completed;
        }
        break;
      }
      case K::Left: pos = column_before(v, pos); break;
      case K::Right: {
        const size_t next = column_after(v, pos);
        if (next < total) pos = next;
        break;
      }
      case K::Home: pos = 0; break;
      case K::End: pos = std::min(columns(clip(v)), column_before(v, total)); break;
      case K::Backspace:
        if (pos > 0) {
          pos = column_before(v, pos);
          delete_char(v, pos);
        }
        break;
      case K::Del: delete_char(v, pos); break;
      case K::Ins: s_.insert_mode = !s_.insert_mode; break;
      case K::Enter:
      case K::Down:
      case K::Tab:
        completing = k;
        draw(n, false);
        return Edit::Completed;
      case K::Up:
      case K::ShiftTab:
        draw(n, false);
        return Edit::Back;
      case K::Esc:
        if (v != original) {  // Esc first undoes the typing, then walks back
          v = original;
          pos = 0;
          arrived = true;
          break;
        }
        draw(n, false);
        return Edit::EscBack;
      case K::ShiftEnter: draw(n, false); return Edit::SweepAll;
      case K::ShiftEsc: draw(n, false); return Edit::Quit;
      default: {
        Hot h = hotkey ? hotkey(n, k) : Hot::Ignored;
        if (h == Hot::Complete) {
          completing = k;
          draw(n, false);
          return Edit::Completed;
        }
        if (h == Hot::Handled) {  // a window came and went; the typing stays
          show();
          arrived = true;  // and the next character typed starts the value afresh
        }
        break;
      }
    }
  }
}

}  // namespace q
