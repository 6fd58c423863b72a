#include "shell/start.h"

#include <iostream>

#include "data/session.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/help.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"
#include "platform/terminal.h"
#include "shell/cli.h"
#include "shell/menu.h"

namespace q {

namespace fs = std::filesystem;

void NAMES(Session& s) {
  s.scr.fill(1, 1, ROWS, COLS, ' ', attr(WHITE, BLUE));
  MENU(s);
  s.scr.fill(1, 1, ROWS, COLS, ' ', attr(WHITE, BLACK));
}

int program_main(int argc, char** argv) {
  const CommandLine cl = parse_command_line({argv + 1, argv + argc});
  if (cl.job != CommandLine::Job::FullScreen) return run_command(cl, std::cout, std::cerr);
  const fs::path& dir = cl.dir;
  DataFiles d;
  if (auto failure = open_data(d, dir)) {
    std::cout << *failure << std::flush;
    return 1;
  }
  Screen scr;
  SystemClock clock;
  Help help;
  help.load(Help::default_file());
  SystemPrintDevices print;
  LinuxSerialPorts serial(dir);
  int status = 0;
  std::string crash;
  try {
    Terminal term(scr);
    auto s = open_session(d, {scr, term, clock, help, print, serial}, dir);
    try {
      NAMES(*s);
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
