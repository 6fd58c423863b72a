// `quillory print JOB FILE` against the print menu: every job, to a plain file and to a PDF,
// gives the very bytes the menu's job writes for the same names and setup, without waiting
// for a key where the menu waits (the book's back sides).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "data/text.h"
#include "platform/clock.h"
#include "store/setup_file.h"
#include "printing/fixtures.h"
#include "printing/print_job.h"
#include "shell/rpt_menu.h"
#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::Rig;

// A setup that prints all there is to print: a LaserJet's codes, a category, the book on
// both sides of the paper (the menu waits for the paper to be turned over).
SetupRec fixture_setup(bool pdf, bool all) {
  SetupRec set = default_setup();
  set.SET_PRTYPE = pdf ? kPdfPrinter : 2;
  set.SET_DVNM = pad(pdf ? "MENU.PDF" : "MENU.TXT", 20);
  set.SET_CAT = all ? " " : "F";
  set.SET_BKBACK = "Y";
  return set;
}

// Names in category F and out of it, one of them twice (the duplicates report).
void add_names(Rig& r) {
  r.add_category('F', "Family");
  NameRec twin = test::adams();
  twin.NAM_FRST = pad("Jon", twin.NAM_FRST.size());
  for (const NameRec& n : {test::adams(), twin, test::acme(), test::full_width_name()}) r.add_name(n);
}

// What the menu's job writes: chosen with the arrows and Enter, as a user chooses it.
std::string menu_bytes(Rig& r, size_t index, bool pdf) {
  const bool book = std::string(print_menu_jobs()[index].name) == "book";
  // Find Duplicates, an item but no print job, stands just before the book.
  r.kb.press(K::Down, int(index) + (book ? 1 : 0)).press(K::Enter);
  if (book && !pdf) r.kb.press(K::Enter);  // re-loaded; a PDF's backs follow their fronts
  r.kb.press(K::Esc);
  RPT_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished()) << r.dump();
  return read_file(r.dir.path() / (pdf ? "MENU.PDF" : "MENU.TXT"));
}

struct Case {
  size_t job;  // in the menu's table
  bool pdf, all;
};

std::string case_name(const testing::TestParamInfo<Case>& i) {
  std::string name = print_menu_jobs()[i.param.job].name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name + (i.param.pdf ? "_pdf" : "_plain") + (i.param.all ? "_all" : "");
}

class PrintCommand : public testing::TestWithParam<Case> {};

TEST_P(PrintCommand, WritesTheMenuJobsBytes) {
  const Case c = GetParam();
  const std::string job = print_menu_jobs()[c.job].name;
  const test::Env date("SOURCE_DATE_EPOCH", "1700000000");  // the same PDF bytes on both runs
  test::TempDir out;
  Rig r(fixture_setup(c.pdf, c.all));
  r.clock.t = SystemClock().now();  // the date the reports print is the command's
  add_names(r);
  const std::string expected = menu_bytes(r, c.job, c.pdf);
  ASSERT_FALSE(expected.empty());
  // The command prints a PDF whatever the setup says, and takes the category on file.
  SetupRec set = fixture_setup(false, false);
  ASSERT_TRUE(r.files->setup.write(set));
  r.s.reset();
  r.files.reset();  // the program is left, so the command may open the files

  const fs::path file = out.path() / (c.pdf ? "out.pdf" : "out.prn");
  std::vector<std::string> args = {"-d", r.dir.path().string(), "print", job, file.filename().string()};
  if (c.all) args.push_back("-a");
  std::string said;
  EXPECT_EQ(test::run_captured(QUILLORY_BIN, args, out.path(), said), 0);
  EXPECT_EQ(read_file(file), expected) << job;
  EXPECT_TRUE(said.starts_with("printed " + job + (c.all ? " to " : " of category F to ") +
                               file.filename().string()))
      << said;
  if (c.pdf) {
    // The pages, and the size they were drawn at when the paper is narrow (A4).
    EXPECT_TRUE(std::regex_search(said, std::regex(", [0-9]+ pages?( at [0-9]+%)?\n$"))) << said;
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (size_t i = 0; i < print_menu_jobs().size(); ++i)
    for (bool pdf : {false, true}) cases.push_back({i, pdf, false});
  cases.push_back({1, false, true});  // labels of every name
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryJob, PrintCommand, testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace q
