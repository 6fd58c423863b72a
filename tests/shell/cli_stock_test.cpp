// The stocks and print commands: their arguments, and a run of each on the system's label
// database (scripts/install-deps.sh installs glabels-data).
#include "shell/cli_stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using J = CommandLine::Job;

// One command line and what parse_command_line must make of it. The args leave out the program's
// own name; start is 0 both when --start is absent and when its value is refused.
struct ParseCase {
  std::vector<std::string> args;
  J job;
  std::string problem;
  std::string stock;
  int start;
};

TEST(StockCommandLine, ReadsStocksAndPrintArguments) {
  // A refused line keeps the options read before the fault: "print envelopes --start 2 out.pdf" is
  // a Usage job that still has start 2, so stock and start are compared for refusals too.
  const ParseCase cases[] = {
      {{"stocks"}, J::Stocks, "", "", 0},
      {{"stocks", "a4", "21"}, J::Stocks, "", "", 0},
      {{"print", "labels", "--stock", "Avery L7160", "--start", "5", "-a", "out.pdf"}, J::Print, "", "Avery L7160", 5},
      {{"-d", "/tmp", "print", "envelopes", "--stock", "DL", "out.pdf"}, J::Print, "", "DL", 0},
      {{"print", "outlines", "out.pdf"}, J::Print, "", "", 0},
      {{"print", "labels", "--stock", "DL"}, J::Usage, "print labels needs a file", "DL", 0},
      {{"print", "cards", "--stock", "DL", "out.pdf"}, J::Usage, "print knows labels, envelopes and outlines on a stock", "DL", 0},
      {{"print", "cards", "out.pdf"}, J::Print, "", "", 0},  // a job of the print menu
      {{"print", "envelopes", "--start", "2", "out.pdf"}, J::Usage, "--start goes with print labels", "", 2},
      {{"print", "labels", "--start", "0", "out.pdf"}, J::Usage, "--start needs a label number from 1", "", 0},
      {{"print", "labels", "--stock"}, J::Usage, "--stock needs a value", "", 0},
      {{"stocks", "-a"}, J::Usage, "stocks takes only words", "", 0},
  };
  for (const ParseCase& c : cases) {
    const CommandLine cl = parse_command_line(c.args);
    EXPECT_EQ(cl.job, c.job) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(cl.problem, c.problem) << c.args.back();
    EXPECT_EQ(cl.stock, c.stock);
    EXPECT_EQ(cl.start, c.start);
  }
  EXPECT_EQ(parse_command_line({"export", "x.csv"}).job, J::Export);  // the others stay as they were
}

// What run_command returned and what it wrote to its two streams.
struct Outcome {
  int status;
  std::string out, err;
};

// Puts "-d dir" before the words, then parses and runs them inside the test process, with string
// streams in place of the terminal. Nothing changes the working directory, so the tests give the
// PDF by its whole path.
Outcome run(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-d", dir.string()});
  std::ostringstream out, err;
  const int status = run_command(parse_command_line(args), out, err);
  return {status, out.str(), err.str()};
}

// The directory gets no data files here, so listing stocks has to work without them. One line end
// in the output means one stock, and the blank after L7160 shows that the name ends there.
TEST(StockCommandLine, ListsTheStocksMatchingEveryWord) {
  test::TempDir dir;
  const Outcome o = run(dir.path(), {"stocks", "avery", "l7160"});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  EXPECT_TRUE(o.out.starts_with("Avery L7160 ")) << o.out;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1);
  EXPECT_EQ(run(dir.path(), {"stocks", "no-such-stock"}).err, "quillory: no stock matches no-such-stock\n");
}

TEST(StockCommandLine, PrintsOnANamedStockAndRefusesAStartBeyondTheSheet) {
  test::TempDir dir;
  test::make_data_files(dir.path());
  const fs::path pdf = dir.path() / "outlines.pdf";
  // The stock is typed in lower case, yet the summary has to give its name as the database spells
  // it.
  Outcome o = run(dir.path(), {"print", "outlines", "--stock", "avery l7160", pdf.string()});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  EXPECT_EQ(o.out, "printed the outline sheet of Avery L7160 to " + pdf.string() + "; Printed to file, 1 page\n");
  EXPECT_TRUE(test::read_file(pdf).starts_with("%PDF-"));

  // The sheet has 21 labels, so 22 is the first number beyond it. The parser takes it, since it
  // cannot know the stock; the refusal comes when the command runs, and still counts as a usage
  // error, unlike the unknown stock below.
  o = run(dir.path(), {"print", "labels", "--stock", "Avery L7160", "--start", "22", pdf.string()});
  EXPECT_EQ(o.status, kExitUsage);
  EXPECT_EQ(o.err, "quillory: --start 22: Avery L7160 has 21 labels a sheet\n");
  o = run(dir.path(), {"print", "labels", "--stock", "Nobody 1", pdf.string()});
  EXPECT_EQ(o.status, kExitFailed);
  EXPECT_EQ(o.err, "quillory: no stock Nobody 1\n");
  o = run(dir.path(), {"print", "envelopes", "--stock", "C99", pdf.string()});
  EXPECT_EQ(o.err, "quillory: no envelope C99\n");
}

// Labels and envelopes of no names make no PDF, on a stock as in the print menu's jobs.
TEST(StockCommandLine, NoNamesMakeNoPdf) {
  test::TempDir dir;
  test::make_data_files(dir.path());
  const fs::path pdf = dir.path() / "out.pdf";
  // The fresh data files hold no names. Both jobs go through the same checks, each on a stock of
  // its own kind.
  for (const char* job : {"labels", "envelopes"}) {
    const Outcome o = run(dir.path(), {"print", job, "--stock", job == std::string("labels") ? "Avery L7160" : "DL",
                                       pdf.string()});
    EXPECT_EQ(o.status, kExitFailed) << job;
    EXPECT_EQ(o.err, "quillory: No names selected, no PDF made\n");
    EXPECT_FALSE(fs::exists(pdf)) << job;
  }
}

}  // namespace
}  // namespace q
