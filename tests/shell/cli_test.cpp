// The command line of the real program: import, export, --help, -d, the summary line, the
// exit status and the message on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "store/sqlite_cats_store.h"
#include "store/sqlite_names_store.h"
#include "store/store.h"
#include "exchange/exchange.h"
#include "exchange/imported_names.h"
#include "shell/cli.h"
#include "support/harness.h"
#include "support/pty.h"
#include "store/sqlite_cats_store.h"
#include "store/sqlite_names_store.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// How a run of the program ended; status stays -1 until run() has collected the child.
struct Ran {
  int status = -1;
  std::string out, err;
};

// Reads the pipe until end of file and closes it. End of file comes once no process holds the
// write end, so the caller must have closed its own copy first, or this waits for ever.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  // Ends on 0, the end of file, and also on -1, a read error.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(fd);
  return text;
}

// Whether the process has the file open.
bool has_open(pid_t pid, const fs::path& file) {
  // With the error code, a process whose fd directory cannot be opened counts as not having the
  // file, and a link that cannot be read gives an empty path. The links hold absolute paths, so
  // `file` has to be absolute as well.
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(fd.path(), ec) == file) return true;
  return false;
}

// Runs the program with the arguments in `cwd`, standard input from /dev/null; what it wrote
// on standard output and standard error, and how it ended. With `interrupt_in` set, Ctrl+C
// is sent once the program has that file open.
Ran run(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& interrupt_in = {},
        const fs::path& input = "/dev/null") {
  // Element 0 of each pipe is the read end, kept by the test; element 1 is the write end, for the
  // program.
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  // The child leaves through _exit on failure, so that it does not run the test process's own exit
  // handlers. Status 127 means that the program could not be started.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Descriptors 1 and 2 now hold the write ends, so the program need not inherit these spare
    // copies.
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    ::dup2(::open(input.c_str(), O_RDONLY), 0);
    // The input file was opened before this, so a relative `input` is taken from the test's
    // directory and not from `cwd`. Changing directory in the child leaves the test process where
    // it was.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    // execv wants pointers to non-const characters and a null pointer at the end. The pointers
    // stay good because `args` outlives the call.
    std::vector<char*> argv{const_cast<char*>(QUILLORY_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QUILLORY_BIN, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (!interrupt_in.empty()) {
    // Looks every 10 ms, 1000 times, so it waits about ten seconds at the longest; then the signal
    // is sent whether or not the file was seen open.
    for (int tries = 0; tries < 1000 && !has_open(pid, interrupt_in); ++tries) ::usleep(10000);
    ::kill(pid, SIGINT);
  }
  // The pipes are drained before waitpid: a program blocked on a full pipe would never exit if it
  // were waited for first.
  Ran r;
  r.out = drain(out[0]);  // small texts: the error pipe cannot fill meanwhile
  r.err = drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by a signal gets the number a shell would show: SIGINT is 2, which gives 130.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Replaces what the file held. Binary mode states that the bytes, such as \r\n and \x1a, go out
// unchanged.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A data directory holding the names.
void add_names(const fs::path& dir, const std::vector<NameRec>& names) {
  // The store is closed on return, before a test starts the program. ASSERT here leaves this
  // helper alone; the calling test goes on.
  SqliteNamesStore store;
  ASSERT_TRUE(store.open(dir / "NAMES.DAT")) << store.error();
  for (const NameRec& n : names) ASSERT_TRUE(store.add(n)) << store.error();
}

// Reads the file back through a store of its own in name order, so the expected lists do not
// depend on the order in which names were added.
std::vector<NameRec> names_in(const fs::path& dir) {
  SqliteNamesStore store;
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(store.open(dir / "NAMES.DAT")) << store.error();
  store.set_order(Order::Name);
  std::vector<NameRec> out;
  for (NameRec n; store.next(n);) out.push_back(n);
  return out;
}

// Turns the names into text by way of ImportedName, so that two lists can be compared at once and
// a difference can be read.
std::vector<std::string> described(const std::vector<NameRec>& names) {
  std::vector<std::string> out;
  for (const NameRec& n : names) out.push_back(test::describe(ImportedName{n}));
  return out;
}

// One name in category F with a letter outside ASCII, and one without a category whose last name
// has a comma and quotes, which a CSV has to escape. They stand in name order, so the tests can
// expect them exported as [0], then [1].
std::vector<NameRec> two_names() {
  NameRec a = test::name("Able", "Ann");
  a.NAM_CATS = pad("F", 8);
  a.NAM_CITY = pad("Zürich", 18);
  a.NAM_UPDT = day_number(1999, 2, 28);
  NameRec b = test::name("Baker, \"Bo\"");
  b.NAM_HMPH = pad("555-0100", 15);
  b.NAM_UPDT = day_number(2026, 1, 2);
  return {a, b};
}

// The directory is empty, so help has to be given without data files.
TEST(CommandLine, HelpSaysHowToUseIt) {
  TempDir cwd;
  for (const char* flag : {"--help", "-h"}) {
    const Ran r = run({flag}, cwd.path());
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_TRUE(r.out.starts_with("Usage: quillory [-d DIR]")) << r.out;
    EXPECT_NE(r.out.find("export [-a] FILE"), std::string::npos);
    EXPECT_EQ(r.err, "") << flag;
  }
}

TEST(CommandLine, VersionIsTheProjects) {
  TempDir cwd;
  const Ran r = run({"--version"}, cwd.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("quillory ") + QUILLORY_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// Each case gets new data files, so that names_in has a NAMES.DAT to open and an empty list shows
// that nothing was imported.
TEST(CommandLine, WrongArgumentsAreRefusedWithStatus2AndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  // Each line has one fault, so that the message is certain: "print lables a.txt" does name a
  // file, which leaves the job as the thing to complain about.
  const Case cases[] = {
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"import"}, "import needs a file"},
      {{"export", "a.vcf", "b.vcf"}, "export takes one file"},
      {{"-x", "import", "a.vcf"}, "unknown option -x"},
      {{"import", "a.vcf", "-d"}, "-d needs a directory"},
      {{"-a", "import", "a.vcf"}, "-a goes with export, print and duplicates"},
      {{"print", "lables", "a.txt"},
       "unknown print job lables; the jobs are names-phones, labels, addresses, envelopes, "
       "misc, custom-labels, notes, cards, duplicates, large-cards, book"},
      {{"print"},
       "print needs a job: names-phones, labels, addresses, envelopes, misc, custom-labels, "
       "notes, cards, duplicates, large-cards, book"},
      {{"print", "labels"}, "print needs a file"},
      {{"print", "labels", "a.txt", "b.txt"}, "print takes one file"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::make_data_files(dir.path());
    const Ran r = run(c.args, dir.path());
    EXPECT_EQ(r.status, 2) << c.problem;
    EXPECT_EQ(r.err, "quillory: " + c.problem + "\nTry 'quillory --help'.\n");
    EXPECT_EQ(r.out, "") << c.problem;
    EXPECT_TRUE(names_in(dir.path()).empty()) << c.problem;
  }
}

// A print job's questions at a fault have nobody to answer them: the command ends with the
// reason, removes the file it cut short, and never removes a device.
TEST(CommandLine, PrintThatFailsSaysWhyAndLeavesNoHalfFile) {
  // Data and working directory are apart, so that an empty `cwd` at the end proves no file was
  // left behind.
  TempDir data, cwd;
  test::make_data_files(data.path());
  // The reason gives the path made absolute, while "not printed" repeats the file as it was typed;
  // hence both forms in the expected text.
  const std::string missing = (cwd.path() / "missing" / "labels.prn").string();
  struct Case {
    std::string file, error;
  };
  // The two cases fail at different moments: the first when the file is to be created, the second
  // when it is written, since /dev/full opens normally and then refuses writes for lack of space.
  const Case cases[] = {
      {"missing/labels.prn", missing + ": no such directory; missing/labels.prn not printed"},
      {"/dev/full", "disk full; /dev/full not printed"},
  };
  for (const Case& c : cases) {
    const Ran r = run({"-d", data.path().string(), "print", "labels", c.file}, cwd.path());
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, "quillory: " + c.error + "\n");
    EXPECT_EQ(r.out, "");
  }
  // The device has to outlive the clean-up that removes a file cut short.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// A PDF of no names is no use to anybody: none is made, and the command says why.
TEST(CommandLine, APdfOfNoNamesIsNotMade) {
  TempDir data, cwd;
  test::make_data_files(data.path());
  // The .pdf extension is what makes these PDF jobs; no setup is changed for it.
  for (const char* job : {"labels", "book", "names-phones"}) {
    const Ran r = run({"-d", data.path().string(), "print", job, "out.pdf"}, cwd.path());
    EXPECT_EQ(r.status, 1) << job;
    EXPECT_EQ(r.err, "quillory: No names selected, no PDF made; out.pdf not printed\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// On a terminal, long work draws a bar on standard error, wiped before the summary.
TEST(CommandLine, TheProgressBarIsDrawnInPlaceAndWiped) {
  std::ostringstream err;
  const ProgressShow bar = progress_bar(err);
  // The bar has 30 cells: 300 of 1000 is three tenths, so 9 are filled and 21 are not. The
  // carriage return and ESC [K go to the start of the line and erase it, and with no line end the
  // next call draws in the same place.
  bar({.done = 300, .total = 1000, .seconds_left = 2});
  EXPECT_EQ(err.str(), "\r\x1b[K[#########---------------------] 300 of 1000, 0:02 left");
  // Emptied so that the next check sees the second call's output alone.
  err.str("");
  // The finished call erases the line and draws nothing, even at 1000 of 1000.
  bar({.done = 1000, .total = 1000, .finished = true});
  EXPECT_EQ(err.str(), "\r\x1b[K");
}

TEST(CommandLine, ImportReadsAFileBesideTheDataDirectory) {
  TempDir data, cwd;
  test::make_data_files(data.path());
  // Three cards, each for one part of the summary: the first has a note too long for its field and
  // a category not on file, the second has no name and is skipped, the third is plain.
  write_file(cwd.path() / "contacts.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Able\r\nCATEGORIES:Golf\r\nNOTE:" +
                 std::string(130, 'n') + "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\n"
                 "EMAIL:x@example.com\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Bo Baker\r\nEND:VCARD\r\n");
  const Ran r = run({"-d", data.path().string(), "import", "contacts.vcf"}, cwd.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "imported 2 names from contacts.vcf; 1 cut (Able, Ann), 1 line skipped, 1 category added\n");
  EXPECT_EQ(r.err, "");
  // Last name and category codes without their padding. Golf, added by this import, got the code
  // A; Bo Baker came without a category.
  std::vector<std::string> last;
  for (const NameRec& n : names_in(data.path())) last.push_back(clip(n.NAM_LAST) + ":" + clip(n.NAM_CATS));
  EXPECT_EQ(last, (std::vector<std::string>{"Able:A", "Baker:"}));
}

TEST(CommandLine, ImportingTheSameFileAgainAddsNothingAndSaysSo) {
  TempDir dir;
  test::make_data_files(dir.path());
  // The third field of a line is the last name; the two before it are empty.
  write_file(dir.path() / "a.txt", ",,One\r\n,,Two\r\n");
  EXPECT_EQ(run({"import", "a.txt"}, dir.path()).out, "imported 2 names from a.txt\n");
  // Finding nothing new is no failure: the status stays 0, and the summary counts the names
  // already there.
  const Ran again = run({"import", "a.txt"}, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "imported 0 names from a.txt; 2 already on file\n");
  EXPECT_EQ(names_in(dir.path()).size(), 2u);
}

TEST(CommandLine, ADashIsStandardInputOrStandardOutput) {
  TempDir dir;
  test::make_data_files(dir.path());
  write_file(dir.path() / "in.txt", ",,One\r\n,,Two\r\n");
  // The empty path means no Ctrl+C; the last argument replaces /dev/null as the program's standard
  // input.
  const Ran in = run({"import", "-"}, dir.path(), {}, dir.path() / "in.txt");
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "imported 2 names from standard input\n");
  const Ran out = run({"export", "-"}, dir.path());
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "\"\",\"\",\"One\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                     "\"\",\"\",\"Two\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  // The names themselves take standard output here, so the summary moves to standard error and
  // cannot mix with them.
  EXPECT_EQ(out.err, "exported 2 names to standard output\n");
  // The dash must not be taken for a file name.
  EXPECT_FALSE(fs::exists(dir.path() / "-"));
}

TEST(CommandLine, CtrlCStopsAnImportAndSaysSo) {
  TempDir dir;
  test::make_data_files(dir.path());
  // A terabyte without a line end, taking no room on the disk: the import never ends alone.
  const fs::path endless = dir.path() / "endless.txt";
  // The file begins with real text because resize_file fills the rest with zero bytes, and an
  // import refuses a file of control bytes as not text.
  write_file(endless, std::string(65536, 'x'));
  // 1 << 40 does not fit an int, so the 1 is widened before the shift.
  fs::resize_file(endless, uintmax_t(1) << 40);
  const Ran r = run({"import", "endless.txt"}, dir.path(), endless);
  // run() would report 130 for a program killed by SIGINT as well; it is the message checked next
  // that shows the program caught the signal and ended by itself.
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, "quillory: interrupted; imported 0 names from endless.txt\n");
  EXPECT_EQ(r.out, "");
}

TEST(CommandLine, AFailedImportSaysWhyOnStandardError) {
  struct Case {
    const char* what;
    std::string file;  // written as IMPORT.FIL unless empty
    std::string err;
  };
  // The byte \x1a is the old DOS end-of-file mark, so a file holding nothing else counts as empty.
  // The UTF-16 case gives its length, 4, because the text contains a zero byte: FF FE is the byte
  // order mark, and a comma in two bytes follows.
  const Case cases[] = {
      {"missing", "", "quillory: IMPORT.FIL not found\n"},
      {"empty", "\x1a", "quillory: IMPORT.FIL is empty\n"},
      {"binary", std::string(64, '\x01'), "quillory: IMPORT.FIL is not text\n"},
      {"UTF-16", std::string("\xFF\xFE,\0", 4), "quillory: IMPORT.FIL is UTF-16; convert it to UTF-8 first: iconv -f UTF-16 -t UTF-8 IMPORT.FIL > new-file\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::make_data_files(dir.path());
    if (!c.file.empty()) write_file(dir.path() / "IMPORT.FIL", c.file);
    const Ran r = run({"import", "IMPORT.FIL"}, dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  TempDir cwd;
  write_file(cwd.path() / "file", "");
  // One directory does not exist and the other is a plain file. Both are typed relative to `cwd`,
  // and the messages have to show them absolute. x.vcf does not exist either, so the directory has
  // to be checked first.
  for (const char* dir : {"no/such/dir", "file"}) {
    for (const char* job : {"import", "export"}) {
      const Ran mistyped = run({"-d", dir, job, "x.vcf"}, cwd.path());
      EXPECT_EQ(mistyped.status, 1) << dir;
      EXPECT_EQ(mistyped.err, "quillory: " + (std::string(dir) == "file"
                                                  ? (cwd.path() / dir).string() + " is not a directory\n"
                                                  : "data directory " + (cwd.path() / dir).string() + " not found\n"))
          << job;
    }
  }
  // A third kind of wrong directory: it exists but was never set up, and the message says how to
  // do that.
  TempDir nowhere;
  const Ran r = run({"import", "x.vcf"}, nowhere.path());  // no data files here
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quillory: NAMES in " + nowhere.path().string() +
                       ": not found - run quillory-init to make new data files\n");
}

TEST(CommandLine, ExportWritesTheKindItsExtensionNames) {
  struct Case {
    const char* file;
    std::string begins;
  };
  const std::vector<NameRec> names = two_names();
  // The upper-case .CSV shows that the case of the extension does not matter; its file starts with
  // the UTF-8 byte order mark. For .txt the expected beginning is the whole of both lines.
  const Case cases[] = {
      {"out.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\n"},
      {"out.CSV", "\xEF\xBB\xBF\"Title\",\"First Name\",\"Last Name\","},
      {"out.txt", export_line(names[0]) + "\r\n" + export_line(names[1]) + "\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::make_data_files(dir.path());
    add_names(dir.path(), names);
    const Ran r = run({"export", c.file}, dir.path());
    EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_EQ(r.out, "exported 2 names to " + std::string(c.file) + "\n");
    const std::string bytes = test::read_file(dir.path() / c.file);
    EXPECT_TRUE(bytes.starts_with(c.begins)) << c.file << ":\n" << bytes;
  }
}

TEST(CommandLine, ExportTakesTheCurrentCategoryOrAllNames) {
  SetupRec set = default_setup();
  // Of the two names, Ann Able alone is in category F. The summary therefore says "1 name", in the
  // singular, and names the category.
  set.SET_CAT = "F";
  TempDir dir;
  test::make_data_files(dir.path(), set);
  add_names(dir.path(), two_names());
  const Ran some = run({"export", "f.txt"}, dir.path());
  EXPECT_EQ(some.out, "exported 1 name of category F to f.txt\n");
  const Ran all = run({"export", "--all", "all.txt"}, dir.path());
  EXPECT_EQ(all.out, "exported 2 names to all.txt\n");
  EXPECT_EQ(test::read_file(dir.path() / "f.txt"), export_line(two_names()[0]) + "\r\n");
}

TEST(CommandLine, AnExportThatCannotBeWrittenFailsAndLeavesNoFile) {
  TempDir dir;
  test::make_data_files(dir.path());
  add_names(dir.path(), two_names());
  // The missing directory must not be created to make room for the file.
  const Ran r = run({"export", "nodir/x.vcf"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quillory: nodir/x.vcf not found\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(dir.path() / "nodir"));
}

TEST(CommandLine, TheDataFilesAreNeitherExportedOverNorImported) {
  TempDir dir;
  test::make_data_files(dir.path());
  add_names(dir.path(), two_names());
  // The bytes are kept from before the runs, so that the later comparison catches a change which
  // would still leave two names.
  const std::string names = test::read_file(dir.path() / "NAMES.DAT");
  fs::create_directory(dir.path() / "sub");
  for (const char* job : {"export", "import"}) {
    // Three ways of writing a path into the data directory; a comparison of the typed text would
    // miss the last two. The "sub" directory has to exist for sub/.. to lead back.
    for (const char* file : {"NAMES.DAT", "./CATS.DAT", "sub/../SETUP.DAT"}) {
      const Ran r = run({job, file}, dir.path());
      EXPECT_EQ(r.status, 1) << job << " " << file;
      EXPECT_EQ(r.err, "quillory: " + std::string(file) + " is a data file of " + dir.path().string() + "\n");
    }
  }
  EXPECT_EQ(test::read_file(dir.path() / "NAMES.DAT"), names);
  EXPECT_EQ(names_in(dir.path()).size(), 2u);
}

// The program's own CSV comes back whole: titles, and the category codes themselves, also one
// without a category; the categories the new directory lacks come with their descriptions.
TEST(CommandLine, ACsvExportImportsIntoAnotherDirectoryAsTheSameNames) {
  TempDir from, to;
  test::make_data_files(from.path());
  test::make_data_files(to.path());
  {
    // The inner block closes the category store before the program is run on the directory.
    SqliteCatsStore cats;
    ASSERT_TRUE(cats.open(from.path() / "CATS.DAT")) << cats.error();
    ASSERT_TRUE(cats.rewrite({test::category('F', "Family"), test::category('W', "Work")}));
  }
  std::vector<NameRec> names = two_names();
  names[0].NAM_TITLE = pad("Dr.", 12);
  names[0].NAM_CATS = pad("WXF", 8);  // X has no category
  names[1].NAM_TITLE = pad("Miss", 12);
  add_names(from.path(), names);
  ASSERT_EQ(run({"export", "names.csv"}, from.path()).status, 0);
  // Started in `from`, where names.csv lies, with -d leading to the other directory.
  const Ran r = run({"-d", to.path().string(), "import", "names.csv"}, from.path());
  EXPECT_EQ(r.out, "imported 2 names from names.csv; 2 categories added\n") << r.err;
  // The whole records are compared, so X has to survive in WXF although no category of that code
  // exists.
  EXPECT_EQ(described(names_in(to.path())), described(names));
  SqliteCatsStore cats;
  ASSERT_TRUE(cats.open(to.path() / "CATS.DAT")) << cats.error();
  std::vector<CatRec> table;
  ASSERT_TRUE(cats.load(table));
  // F and W are created with their descriptions; X has none to bring, so no category is made for
  // it.
  EXPECT_EQ(table, (std::vector<CatRec>{test::category('F', "Family"), test::category('W', "Work")}));
}

TEST(CommandLine, RunsWhileTheProgramIsOpenOnTheDirectory) {
  TempDir dir;
  test::make_data_files(dir.path());
  write_file(dir.path() / "IMPORT.FIL", ",,Smith\r\n");
  test::PtyProgram p(QUILLORY_BIN, dir.path());
  // The menu on the screen shows that the program has started, so the commands below run beside
  // it.
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  // The order matters: the import reads IMPORT.FIL first, and the export then writes over that
  // same file.
  for (const char* job : {"import", "export"}) {
    const Ran r = run({job, "IMPORT.FIL"}, dir.path());
    EXPECT_EQ(r.status, 0) << job << ": " << r.err;
  }
  // Read while the program is still open, so the imported name must already be in the file.
  EXPECT_EQ(names_in(dir.path()).size(), 1u);
  p.send("\x1b");
  ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N"));
  p.send("Y");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(CommandLine, DuplicatesWritesThePairsBestFirstAsATable) {
  TempDir dir;
  test::make_data_files(dir.path());
  {
    // The inner block closes both stores before the program is run.
    SqliteCatsStore cats;
    ASSERT_TRUE(cats.open(dir.path() / "CATS.DAT"));
    ASSERT_TRUE(cats.rewrite({{"A", pad("Friends", 30)}}));
    SqliteNamesStore names;
    ASSERT_TRUE(names.open(dir.path() / "NAMES.DAT"));
    // ASSERT_TRUE returns from the lambda alone. An `updated` of 0 stands for no date and comes
    // out as an empty Last Update below.
    auto add = [&](const char* first, const char* last, const char* addr, const char* zip,
                   const char* phone, const char* cats_, int32_t updated) {
      ASSERT_TRUE(names.add(test::laramie(first, last, addr, zip, phone, cats_, updated)));
    };
    // Three names could make three pairs, but one is wanted: John and Jack agree in last name and
    // address despite capitals, "ST." and the longer ZIP. Mary shares John's last name, address
    // and phone number, and still must not be paired with him.
    add("John", "Johnson", "412 Vine Street", "82061", "(307) 555-0142", "A", day_number(2020, 5, 1));
    add("Jack", "JOHNSON", "412 VINE ST.", "82061-0248", "", "", 0);
    add("Mary", "Johnson", "412 Vine Street", "82061", "(307) 555-0142", "", 0);  // his wife
  }
  const Ran r = run({"-d", dir.path().string(), "duplicates", "-a", "pairs.csv"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote 1 pair of likely duplicates among 3 names to pairs.csv\n");
  // The columns of one name. A row is the score and then two names side by side, so the heading
  // needs them twice.
  const std::string head =
      "\"Title\",\"First Name\",\"Last Name\",\"Address Line 1\",\"Address Line 2\","
      "\"Address Line 3\",\"City\",\"State\",\"ZIP\",\"Home Phone\",\"Work Phone\",\"Ext\","
      "\"Salutation\",\"Categories\",\"Last Update\",\"Notes\",\"Category Codes\"";
  // Jack stands on the left although he was added after John. The category appears twice, as its
  // description, Friends, and as its code, A, in the last column.
  EXPECT_EQ(test::read_file(dir.path() / "pairs.csv"),
            "\"Score\"," + head + "," + head + "\r\n"
            "\"99\",\"\",\"Jack\",\"JOHNSON\",\"412 VINE ST.\",\"\",\"\",\"Laramie\",\"WY\","
            "\"82061-0248\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"John\",\"Johnson\",\"412 Vine Street\",\"\",\"\",\"Laramie\",\"WY\",\"82061\","
            "\"(307) 555-0142\",\"\",\"\",\"\",\"Friends\",\"2020-05-01\",\"\",\"A\"\r\n");
}

}  // namespace
}  // namespace q
