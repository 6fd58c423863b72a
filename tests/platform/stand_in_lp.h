// A stand-in `lp` first on PATH, recording its arguments and its input: the system printer
// without a printer.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/harness.h"

namespace q::test {

// A stand-in lp first on PATH for the life of the test.
class StandInLp {
 public:
  StandInLp() : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", (bin().string() + ":" + old_path_).c_str(), 1);
  }
  ~StandInLp() { ::setenv("PATH", old_path_.c_str(), 1); }

  // An lp that records its arguments and its input, says `message` on its error output and
  // ends with `status`.
  void install(int status, const std::string& message = "") {
    const std::filesystem::path script = bin() / "lp";
    std::ofstream f(script);
    f << "#!/bin/sh\n"
      << "printf '%s\\n' \"$@\" > '" << (dir_.path() / "args").string() << "'\n"
      << "/bin/cat > '" << (dir_.path() / "input").string() << "'\n";
    if (!message.empty()) f << "echo '" << message << "' >&2\n";
    f << "exit " << status << "\n";
    f.close();
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  void remove() { std::filesystem::remove(bin() / "lp"); }
  // PATH without the system's directories, so no other lp can be found.
  void only_stand_in() { ::setenv("PATH", bin().c_str(), 1); }

  bool ran() const { return std::filesystem::exists(dir_.path() / "args"); }
  std::string args() const { return read_file(dir_.path() / "args"); }
  std::string input() const { return read_file(dir_.path() / "input"); }

 private:
  std::filesystem::path bin() const {
    std::filesystem::create_directories(dir_.path() / "bin");
    return dir_.path() / "bin";
  }
  TempDir dir_;
  std::string old_path_;
};

}  // namespace q::test
