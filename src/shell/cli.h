// The command line, for scripts and cron: `quillory import FILE`, `quillory export FILE`,
// `quillory duplicates FILE.csv`, `quillory --help`, each on the data directory (the current one, or -d DIR). Without a
// command the full-screen program starts, on that directory.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace q {

// Exit statuses of a command.
constexpr int kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130;

struct CommandLine {
  enum class Job { FullScreen, Help, Import, Export, Duplicates, Usage } job = Job::FullScreen;
  std::filesystem::path dir;        // the data directory, absolute
  std::string file;                 // what import reads or export writes
  bool all = false;                 // every name, not the current category's
  std::string problem;              // why the arguments are no command (Job::Usage)
};

// Reads the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// Runs a command that is not the full-screen program: a one-line summary on `out`, a one-line
// reason on `err` when it fails. Returns the exit status.
int run_command(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace q
