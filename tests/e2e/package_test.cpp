// The Debian package `cpack -G DEB` makes of the build: what it holds, what it depends on,
// and its program run from the package's files in a root of their own, finding its help
// there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the command through the shell and collects everything it prints until end of file. Only
// then does pclose wait for the command and hand back its raw wait status, which is 0 for a normal
// exit with code 0. The appended 2>&1 binds to the last command of a chain joined by &&.
std::string output_of(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

// For commands that have to succeed: any other status fails the test with the command and its
// output. The failure does not stop the test, so the caller still gets the text.
std::string output_of(const std::string& command) {
  int status = 0;
  std::string out = output_of(command, status);
  EXPECT_EQ(status, 0) << command << ": " << out;
  return out;
}

TEST(Package, HoldsBothProgramsTheirFilesAndDependencies) {
  int status = 0;
  output_of("command -v dpkg-deb && command -v dpkg-shlibdeps", status);
  if (status != 0) GTEST_SKIP() << "dpkg-deb and dpkg-shlibdeps (dpkg-dev) are missing";
  test::TempDir tmp;
  const std::string build = QUILLORY_BUILD_DIR, cpack = QUILLORY_CPACK;
  // cpack reads its configuration from the current directory, hence the cd into the build tree; -B
  // puts the package into the temporary directory.
  output_of("cd '" + build + "' && '" + cpack + "' -G DEB -B '" + tmp.path().string() + "'");
  const std::string arch = output_of("dpkg --print-architecture");
  // The architecture is printed with a line end, which would spoil the file name: "amd64\n" is cut
  // to "amd64".
  const fs::path deb = tmp.path() / ("quillory_" + std::string(QUILLORY_VERSION) + "_" +
                                     arch.substr(0, arch.find('\n')) + ".deb");
  ASSERT_TRUE(fs::exists(deb)) << deb;

  const std::string files = output_of("dpkg-deb -c '" + deb.string() + "'");
  // The listing ends each plain file's line with its path, so the line end is part of the search.
  // Without it "./usr/bin/quillory" would already be found in "./usr/bin/quillory-init".
  for (const char* path : {"./usr/bin/quillory", "./usr/bin/quillory-init",
                           "./usr/share/quillory/quillory.hlp", "./usr/share/man/man1/quillory.1.gz",
                           "./usr/share/man/man1/quillory-init.1.gz",
                           "./usr/share/bash-completion/completions/quillory",
                           "./usr/share/bash-completion/completions/quillory-init"})
    EXPECT_NE(files.find(std::string(path) + "\n"), std::string::npos) << path << " in\n" << files;

  // Asked for a single field, dpkg-deb prints its value without the field name but with a line
  // end, which the comparisons below include.
  auto field = [&](const char* name) { return output_of("dpkg-deb -f '" + deb.string() + "' " + name); };
  const std::string depends = field("Depends");
  for (const char* package : {"fonts-dejavu-core", "libc6", "libcairo2", "libsqlite3-0", "libncursesw6"})
    EXPECT_NE(depends.find(package), std::string::npos) << depends;
  EXPECT_EQ(field("Package"), "quillory\n");
  EXPECT_EQ(field("Section"), "utils\n");
  EXPECT_EQ(field("Priority"), "optional\n");
  EXPECT_NE(field("Maintainer"), "\n");
  // The line end and blank after the summary show that a longer description follows, as
  // continuation lines of a control field begin with a blank.
  EXPECT_TRUE(field("Description").starts_with("mailing lists and address book for the terminal\n "));

  // Unpacked into a root of its own, the program runs from there and reads the help beside
  // it: a help text changed there is the one F1 shows.
  const fs::path root = tmp.path() / "root", data = tmp.path() / "data";
  // -x only extracts the files; nothing is installed on the machine running the test.
  output_of("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'");
  const fs::path help = root / "usr/share/quillory/quillory.hlp";
  std::stringstream text;
  text << std::ifstream(help).rdbuf();
  std::string changed = text.str();
  const std::string menu_help = "This is the main menu.";
  ASSERT_NE(changed.find(menu_help), std::string::npos);
  // The new wording is in no other help text, so seeing it on the screen proves which copy was
  // read.
  changed.replace(changed.find(menu_help), menu_help.size(), "PACKAGED main menu help.");
  std::ofstream(help) << changed;

  const std::string bin = (root / "usr/bin").string();
  EXPECT_EQ(output_of("'" + bin + "/quillory' --version"), "quillory " + std::string(QUILLORY_VERSION) + "\n");
  // Makes the data files the program is started on below, so it has to run first.
  output_of("'" + bin + "/quillory-init' '" + data.string() + "'");
  test::PtyProgram p(bin + "/quillory", data);
  // The changed text is the main menu's help, so F1 is sent only once that menu is showing.
  ASSERT_TRUE(p.wait_for("Show all names; add, change, & delete")) << p.output();
  p.drain(300ms);
  p.send("\x1bOP");  // F1
  EXPECT_TRUE(p.wait_for("PACKAGED main menu help.")) << p.output();
}

}  // namespace
}  // namespace q
