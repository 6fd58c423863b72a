// The session: the shared buffers and working variables every procedure reads and writes,
// and the platform services they stand on. Every procedure is a function of it.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace q {

class Screen;
class Keyboard;
class Clock;
class NamesStore;
class CatsStore;
class SetupFile;
class Help;
class SerialPorts;
class PrintDevices;
class NamesSearch;
struct ProgressReport;

// Ending the program from deep inside (Esc in the fatal-error window, "Y" to leave):
// thrown, and caught by the start-up procedure, which restores the terminal.
struct EndProgram {};

struct Session {
  Session(Screen& scr, Keyboard& kbd, Clock& clock, NamesStore& names, CatsStore& cats,
          SetupFile& setup_file, Help& help, PrintDevices& print, SerialPorts& serial,
          std::filesystem::path data_dir)
      : scr(scr), kbd(kbd), clock(clock), names(names), cats(cats), setup_file(setup_file),
        help(help), print(&print), serial(&serial), data_dir(std::move(data_dir)) {}

  Screen& scr;
  Keyboard& kbd;
  Clock& clock;
  NamesStore& names;
  CatsStore& cats;
  SetupFile& setup_file;
  Help& help;
  // Where print jobs and the dialer send their bytes: never null, the program wires the
  // system's own; a test may swap in its stand-ins.
  PrintDevices* print;
  SerialPorts* serial;
  std::filesystem::path data_dir;

  // Shared record buffers.
  NameRec nam;
  CatRec cat;
  SetupRec set;

  // The category table, kept in ascending code order; cat_pos is the entry last fetched
  // (1-based, 0 for none).
  std::vector<CatRec> CATTBL;
  int cat_pos = 0;

  // Working variables.
  int ACTION = 0;
  std::string MEM_MESSAGE = std::string(30, ' ');
  std::string MEM_STATUS = std::string(30, ' ');
  int MEM_BROWSE = 0;
  int MEM_PAGENO = 0;
  int MEM_LINENO = 0;

  // Insert or overwrite while typing into fields (Ins toggles it).
  bool insert_mode = false;

  // Where long work (import, export, print jobs) says how far it got, a few times a second:
  // the screen that runs it shows it on its status line, the command line as a bar. Empty:
  // nowhere.
  std::function<void(const ProgressReport&)> show_progress;

  // The search across every field of the names: made when the names browse first opens, then
  // kept (and kept right) for the rest of the run.
  std::shared_ptr<NamesSearch> search;
};

// MEM_STATUS set to a text, cut or padded to its 30 characters: what a job or a screen
// leaves for the menu or browse that shows the status line.
void set_status(Session& s, std::string_view text);

}  // namespace q
