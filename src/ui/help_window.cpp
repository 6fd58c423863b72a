/*
 * Looks a help topic up in the session, wraps its text to the window's width and shows it until
 * the next key. Both forms of read_key share one loop in which F1 opens that window and waits
 * again, so F1 never reaches their callers.
 */
#include "ui/help_window.h"

#include <sstream>
#include <vector>

#include "data/session.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace q {

namespace {
constexpr int kWidth = 60;  // text columns inside the frame

// Breaks a paragraph text into lines of at most `width` characters at blanks.
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> out;
  std::istringstream paras(text);
  std::string para;
  while (std::getline(paras, para)) {
    std::istringstream words(para);
    std::string word, line;
    bool any = false;
    while (words >> word) {
      any = true;
      // The 1 is the joining blank: at width 60 a line of 55 still takes a word of 4 (55 + 1 + 4 =
      // 60), while one of 5 starts a new line.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        out.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      // A word longer than a whole line is cut to the width; its rest is dropped, not carried
      // over.
      line += word.substr(0, width);
    }
    if (any) out.push_back(line);
    else out.push_back("");
  }
  return out;
}
}  // namespace

void show_help(Session& s, const std::string& topic) {
  auto text = s.help.text(topic);
  std::vector<std::string> lines =
      wrap(text ? *text : "No help for this topic can be found", kWidth);
  // There is no paging: lines beyond what the screen can hold are left out.
  if (lines.size() > size_t(kScreenRows - 6)) lines.resize(size_t(kScreenRows - 6));
  int rows = int(lines.size()) + 3;
  int cols = kWidth + 4;
  Window w(s.scr, centred_top(rows), centred_left(cols), rows, cols, attr(kBlack, kCyan),
           Border::Double, " Help ");
  for (size_t i = 0; i < lines.size(); ++i) w.put(int(i) + 2, 3, lines[i]);
  w.put(rows, cols - 25, " Press any key to return ");
  s.scr.show_cursor(false);
  s.kbd.get();
}

// The dereference relies on a wait without a callback ending only with a key.
Key read_key(Session& s, const std::string& topic) { return *read_key(s, topic, {}); }

std::optional<Key> read_key(Session& s, const std::string& topic,
                            const std::function<bool()>& changed) {
  for (;;) {
    std::optional<Key> k = s.kbd.get_watching(changed);
    if (!k || k->code != K::F1) return k;
    show_help(s, topic);
  }
}

}  // namespace q
