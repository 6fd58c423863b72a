#include "shell/start.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "data/session.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shell/menu.h"

namespace q {

namespace fs = std::filesystem;

std::optional<std::string> open_data(DataFiles& d, const fs::path& dir) {
  std::string err;
  if (!d.lock.take(dir, err)) return "QUILLORY: " + err;
  if (::access(dir.c_str(), W_OK) != 0)
    return "QUILLORY: the data directory " + dir.string() + " is read-only";
  if (!d.names.open(dir / "NAMES.DAT")) return "NAMES " + d.names.error();
  if (!d.cats.open(dir / "CATS.DAT")) return "CATS " + d.cats.error();
  if (!d.cats.load(d.cattbl)) return "CATS " + d.cats.error();
  // Lookups halve the table, so it must be in code order even if another tool wrote it.
  std::stable_sort(d.cattbl.begin(), d.cattbl.end(),
                   [](const CatRec& a, const CatRec& b) {
                     return uint8_t(a.CAT_CODE[0]) < uint8_t(b.CAT_CODE[0]);
                   });
  if (!d.setup.open(dir / "SETUP.DAT")) return "SETUP " + d.setup.error();
  if (!d.setup.read(d.set)) return "SETUP " + d.setup.error();
  return std::nullopt;
}

void NAMES(Session& s) {
  s.scr.fill(1, 1, ROWS, COLS, ' ', attr(WHITE, BLUE));
  MENU(s);
  s.scr.fill(1, 1, ROWS, COLS, ' ', attr(WHITE, BLACK));
}

int program_main(int, char**) {
  DataFiles d;
  if (auto failure = open_data(d, fs::current_path())) {
    std::cout << *failure << std::flush;
    return 1;
  }
  Screen scr;
  SystemClock clock;
  Help help;
  help.load(Help::default_file());
  int status = 0;
  std::string crash;
  try {
    Terminal term(scr);
    Session s(scr, term, clock, d.names, d.cats, d.setup, help, fs::current_path());
    s.CATTBL = d.cattbl;
    s.set = d.set;
    try {
      NAMES(s);
    } catch (const EndProgram&) {
      status = 1;
    }
  } catch (const std::exception& e) {
    crash = e.what();  // reported once the terminal is back
    status = 2;
  }
  if (!crash.empty()) std::cerr << "QUILLORY: " << crash << "\n";
  return status;
}

}  // namespace q
