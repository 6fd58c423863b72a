// What comes with the programs: their manual pages (which make their --help texts), the
// version, and the bash completion of the commands, jobs and options.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/rpt_menu.h"
#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;

// What a shell command wrote on its standard output, and its exit status.
struct Shell {
  int status = -1;
  std::string out;
};

Shell shell(const std::string& command) {
  Shell r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

bool have(const std::string& program) { return shell("command -v " + program + " >/dev/null").status == 0; }

TEST(Manual, PagesRenderWithoutAWarning) {
  if (!have("man")) GTEST_SKIP() << "man-db is missing (scripts/install-deps.sh)";
  for (const char* page : {"quillory.1", "quillory-init.1"}) {
    const std::string path = std::string(QUILLORY_MAN_DIR) + "/" + page;
    // Warnings go to standard error, which is all that is kept.
    const Shell r = shell("MANWIDTH=80 man --warnings -l '" + path + "' 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.out, "") << page;
    const Shell text = shell("MANWIDTH=80 man -l '" + path + "' 2>/dev/null");
    for (const char* section : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
      EXPECT_NE(text.out.find(section), std::string::npos) << page << " has no " << section;
  }
}

// --help is the page made plain, so it names every print job the command line knows, as
// the page does; and it fits the terminal.
TEST(Manual, HelpTellsEveryJobAndFitsEightyColumns) {
  test::TempDir cwd;
  std::string help;
  ASSERT_EQ(test::run_captured(QUILLORY_BIN, {"--help"}, cwd.path(), help), 0);
  for (const PrintMenuJob& job : print_menu_jobs())
    EXPECT_NE(help.find("\n  " + std::string(job.name) + "\n"), std::string::npos) << job.name;
  for (const char* text : {"PAPERSIZE", "SOURCE_DATE_EPOCH", "TMPDIR", "XDG_DATA_HOME", "EXIT STATUS"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  std::string init_help;
  ASSERT_EQ(test::run_captured(QUILLORY_INIT_BIN, {"--help"}, cwd.path(), init_help), 0);
  EXPECT_TRUE(init_help.starts_with("Usage: quillory-init [--shared] [--db URL] [DIR]\n")) << init_help;
  for (const std::string& text : {help, init_help}) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
}

TEST(Manual, InitTellsItsVersion) {
  test::TempDir cwd;
  std::string out;
  EXPECT_EQ(test::run_captured(QUILLORY_INIT_BIN, {"--version"}, cwd.path(), out), 0);
  EXPECT_EQ(out, std::string("quillory-init ") + QUILLORY_VERSION + "\n");
  EXPECT_TRUE(fs::is_empty(cwd.path()));  // no data files made
}

// The words bash offers after the words typed, the last one being completed.
std::string completions(const std::string& script, const std::string& function,
                        const std::string& words, const fs::path& cwd) {
  const std::string command = "cd '" + cwd.string() + "' && bash --norc -c 'source \"" + script +
                              "\"; COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                              function + "; for w in \"${COMPREPLY[@]}\"; do printf \"%s \" \"$w\"; done'";
  return shell(command).out;
}

TEST(Completion, CommandsJobsOptionsDirectoriesAndFiles) {
  if (!have("bash")) GTEST_SKIP() << "no bash";
  const std::string script = std::string(QUILLORY_SOURCE_DIR) + "/completion/quillory.bash";
  test::TempDir cwd;
  fs::create_directory(cwd.path() / "club");
  for (const char* f : {"members.csv", "OLD.FIL", "notes.odt"}) std::ofstream(cwd.path() / f).put('\n');
  std::string every_job;
  for (const PrintMenuJob& job : print_menu_jobs()) every_job += std::string(job.name) + " ";
  every_job += "outlines ";  // the outline sheet of a label stock
  struct Case {
    std::string words, offered;
  };
  const Case cases[] = {
      {"quillory pr", "print "},
      {"quillory \"\"", "import export print stocks duplicates "},
      {"quillory print la", "labels large-cards "},
      {"quillory -d club -a print \"\"", every_job},
      {"quillory -d \"\"", "club "},
      {"quillory --v", "--version "},
      {"quillory export --a", "--all "},
      {"quillory import --a", ""},
      {"quillory import \"\"", "club members.csv OLD.FIL "},
      {"quillory print labels -a \"\"", "club "},
      {"quillory print labels --stock \"\"", ""},
      {"quillory print labels --st", "--stock --start "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(completions(script, "_quillory", c.words, cwd.path()), c.offered) << c.words;
  const std::string init = std::string(QUILLORY_SOURCE_DIR) + "/completion/quillory-init.bash";
  EXPECT_EQ(completions(init, "_quillory_init", "quillory-init \"\"", cwd.path()), "club ");
}

}  // namespace
}  // namespace q
