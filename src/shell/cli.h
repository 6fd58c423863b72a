// The command line, for scripts and cron: `quillory import FILE`, `quillory export FILE`,
// `quillory print JOB FILE`, `quillory stocks`, `quillory duplicates FILE.csv`,
// `quillory --help`, `quillory --version`, each on the data directory (the current one, or
// -d DIR). Without a command the full-screen program starts, on that directory.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/progress.h"
#include "shell/cli_print.h"

namespace q {

// Exit statuses of a command.
constexpr int kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130;

// What a command's keyboard throws when a job waits for a key outside an interruption: a
// question nobody at a terminal is there to answer.
struct NobodyToAnswer {};

struct CommandLine {
  enum class Job { FullScreen, Help, Version, Import, Export, Stocks, Print, Duplicates, Usage } job = Job::FullScreen;
  std::filesystem::path dir;        // the data directory, absolute
  std::string file;                 // what import reads, export, print or duplicates writes
  bool all = false;                 // every name, not the current category's
  PrintOptions print;               // the job of print from the print menu; none for a stock
  std::string problem;              // why the arguments are no command (Job::Usage)
  // stocks and print: the words after the command, and the stock and first label asked for
  std::vector<std::string> words;
  std::string stock;
  int start = 0;                    // 0: not given
};

// Reads the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// Long work's progress as a bar on `err`, redrawn in place and wiped at the end so that the
// summary line stands alone.
ProgressShow progress_bar(std::ostream& err);

// Runs a command that is not the full-screen program: a one-line summary on `out`, a one-line
// reason on `err` when it fails. With `bar` (err is a terminal) long work draws a progress
// bar on err meanwhile. Returns the exit status.
int run_command(const CommandLine& cl, std::ostream& out, std::ostream& err, bool bar = false);

}  // namespace q
