#include "shell/start.h"

#include <iostream>

#include <unistd.h>

#include "data/session.h"
#include "pdf/pdf_document.h"
#include "platform/clock.h"
#include "store/data_files.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"
#include "platform/terminal.h"
#include "shell/cli.h"
#include "shell/menu.h"

namespace q {

namespace fs = std::filesystem;

namespace {

// Said once, under the main menu, where the terminal did not announce a key protocol that
// reports the two shifted keys every legend names.
constexpr std::string_view kShiftKeysHint =
    "Shift<Enter> and Shift<Esc> may not reach QUILLORY here: use Ctrl+S and Ctrl+Q";

// The program on the terminal: the main menu until the user leaves. Returns the exit status.
int run_on_terminal(DataFiles& d, const fs::path& dir) {
  Screen scr;
  SystemClock clock;
  Help help;
  help.load(Help::default_file());
  SystemPrintDevices print;
  LinuxSerialPorts serial(dir);
  int status = 0;
  std::string failure;
  try {
    Terminal term(scr);
    auto s = open_session(d, {scr, term, clock, help, print, serial}, dir);
    try {
      NAMES(*s);
    } catch (const EndProgram&) {
      status = 1;
    } catch (const LeftFromNotice&) {
    }
  } catch (const TerminalUnusable& e) {
    failure = e.what();
    status = 1;
  } catch (const std::exception& e) {
    failure = e.what();  // reported once the terminal is back
    status = 2;
  }
  if (!failure.empty()) std::cerr << "QUILLORY: " << failure << "\n";
  return status;
}

}  // namespace

void NAMES(Session& s) {
  s.scr.fill(1, 1, kScreenRows, kScreenCols, ' ', attr(kWhite, kBlue));
  if (!s.kbd.reports_shift_keys()) s.scr.put(7, 2, kShiftKeysHint, attr(kYellow, kBlue));
  MENU(s);
  s.scr.fill(1, 1, kScreenRows, kScreenCols, ' ', attr(kWhite, kBlack));
}

int program_main(int argc, char** argv) {
  const CommandLine cl = parse_command_line({argv + 1, argv + argc});
  if (cl.job != CommandLine::Job::FullScreen) return run_command(cl, std::cout, std::cerr, ::isatty(STDERR_FILENO));
  const fs::path& dir = cl.dir;
  DataFiles d;
  d.upgrade_progress = upgrade_line(std::cout);
  if (auto failure = open_data(d, dir)) {
    std::cout << *failure << std::flush;
    return 1;
  }
  const int status = run_on_terminal(d, dir);
  // The font caches a PDF job leaves live as long as the process; let them go so that a
  // leak checker finds nothing.
  release_pdf_caches();
  return status;
}

}  // namespace q
