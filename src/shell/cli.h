// The command line, for scripts and cron: `quillory import FILE`, `quillory export FILE`,
// `quillory print JOB FILE`, `quillory --help`, `quillory --version`, each on the data
// directory (the current one, or -d DIR). Without a command the full-screen program starts,
// on that directory.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/cli_print.h"

namespace q {

// Exit statuses of a command.
constexpr int kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130;

// What a command's keyboard throws when a job waits for a key outside an interruption: a
// question nobody at a terminal is there to answer.
struct NobodyToAnswer {};

struct CommandLine {
  enum class Job { FullScreen, Help, Version, Import, Export, Print, Usage } job = Job::FullScreen;
  std::filesystem::path dir;        // the data directory, absolute
  std::string file;                 // what import reads, export or print writes
  bool all = false;                 // export or print every name, not the current category's
  PrintOptions print;               // the job of print, and its options
  std::string problem;              // why the arguments are no command (Job::Usage)
};

// Reads the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// Runs a command that is not the full-screen program: a one-line summary on `out`, a one-line
// reason on `err` when it fails. Returns the exit status.
int run_command(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace q
