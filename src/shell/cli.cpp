#include "shell/cli.h"

#include <csignal>
#include <ostream>

#include "data/session.h"
#include "data/text.h"
#include "platform/clock.h"
#include "store/data_files.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/print_device.h"
#include "platform/progress.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"
#include "platform/text_file.h"
#include "printing/find_dup.h"
#include "exchange/csv_write.h"
#include "exchange/exchange.h"
#include "exchange/import_run.h"
#include "pdf/stock_choice.h"
#include "shell/cli_print.h"
#include "shell/cli_stock.h"
#include "shell/cli_streams.h"
#include "shell/rpt_menu.h"
#include "quillory_usage.h"  // made from the manual page

namespace q {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) { g_interrupted = 1; }

// The keyboard of a command: nothing is ever typed, but Ctrl+C (or a TERM signal) reads as
// Esc and Y, so the job stops the way the program's own quit check stops it. A job that
// waits for a key otherwise would wait for ever: it is ended (NobodyToAnswer).
class InterruptKeyboard : public Keyboard {
 public:
  InterruptKeyboard() {
    struct sigaction sa = {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
  }
  Key get() override {
    if (!g_interrupted) throw NobodyToAnswer{};
    asked_ = !asked_;
    return asked_ ? key(K::Esc) : chr('Y');
  }
  bool key_waiting() override { return g_interrupted != 0; }

 private:
  bool asked_ = false;
};

// The data directory's files and a session on them, with no terminal.
struct Job {
  DataFiles files;
  Screen scr;
  InterruptKeyboard kbd;
  SystemClock clock;
  Help help;
  SystemPrintDevices print;
  std::unique_ptr<LinuxSerialPorts> serial;
  std::unique_ptr<Session> s;

  // False with the reason when the files cannot be opened or another program has them.
  bool open(const fs::path& dir, std::string& error, std::ostream& err) {
    files.upgrade_progress = upgrade_line(err);
    if (auto failure = open_data(files, dir)) {
      error = *failure;
      if (error.starts_with("QUILLORY: ")) error.erase(0, 10);
      if (error.ends_with('\n')) error.pop_back();  // the caller ends the line
      return false;
    }
    serial = std::make_unique<LinuxSerialPorts>(dir);
    s = open_session(files, {scr, kbd, clock, help, print, *serial}, dir);
    return true;
  }
};

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string import_summary(const ImportTally& t, const std::string& file) {
  std::string line = "imported " + plural(t.imported, "name", "names") + " from " + file;
  const long skipped = t.lines_skipped();
  const std::pair<long, std::string> parts[] = {
      {t.already, std::to_string(t.already) + " already on file"},
      {t.cut, std::to_string(t.cut) + " cut (" + cut_names_text(t) + ")"},
      {skipped, plural(skipped, "line", "lines") + " skipped"},
      {t.categories_added, plural(t.categories_added, "category", "categories") + " added"},
  };
  const char* sep = "; ";
  for (const auto& [n, text] : parts) {
    if (n == 0) continue;
    line += sep + text;
    sep = ", ";
  }
  return line;
}

int import_file(Session& s, const std::string& name, std::ostream& out, std::ostream& err) {
  const std::string file = name == "-" ? "standard input" : name;
  TempCopy copy;
  if (read_through_copy(name)) {
    std::string error;
    bool interrupted = false;
    if (!copy.fill_from(name, error, interrupted)) {
      err << "quillory: " << (interrupted ? "interrupted; nothing imported" : error) << "\n";
      return interrupted ? kExitInterrupted : kExitFailed;
    }
  }
  const ImportTally t = import_names(s, copy.path().empty() ? fs::path(name) : copy.path(), file);
  if (!t.unreadable.empty()) {
    err << "quillory: " << file << " " << t.unreadable;
    if (t.format == ImportFormat::Utf16)
      err << "; convert it to UTF-8 first: iconv -f UTF-16 -t UTF-8 " << file << " > new-file";
    err << "\n";
    return kExitFailed;
  }
  const std::string summary = import_summary(t, file);
  if (!t.failure.empty()) {
    err << "quillory: " << t.failure << "; " << summary << ", the rest not\n";
    return kExitFailed;
  }
  if (t.stopped) {
    err << "quillory: interrupted; " << summary << "\n";
    return kExitInterrupted;
  }
  out << summary << "\n";
  return kExitDone;
}

int export_file(Session& s, const std::string& file, bool all, std::ostream& out,
                std::ostream& err) {
  if (all) s.set.SET_CAT = " ";  // for this run only; SETUP.DAT keeps its category
  const ExportFormat f = export_format_of(file);
  // To standard output the names go through a temporary file, and the summary to standard
  // error, out of the names' way.
  TempCopy copy;
  std::string error;
  if (file == "-" && !copy.make(error)) {
    err << "quillory: " << error << "\n";
    return kExitFailed;
  }
  const fs::path path = file == "-" ? copy.path() : fs::path(file);
  Written w = write_names(s, path, file == "-" ? "standard output" : file, export_head(f), export_writer(s, f));
  if (file == "-" && w.error.empty() && !w.stopped && !copy.copy_to_stdout(error)) w.error = error;
  if (!w.error.empty()) {
    err << "quillory: " << w.error << "\n";
    return kExitFailed;
  }
  if (w.stopped) {
    // A file cut short would pass for a whole one.
    std::error_code ignored;
    if (file != "-") fs::remove(file, ignored);
    err << "quillory: interrupted; " << file << " not written\n";
    return kExitInterrupted;
  }
  std::ostream& summary = file == "-" ? err : out;
  summary << "exported " << plural(w.names, "name", "names");
  if (s.set.SET_CAT != " ") summary << " of category " << s.set.SET_CAT;
  summary << " to " << (file == "-" ? "standard output" : file) << "\n";
  return kExitDone;
}

int duplicates_file(Session& s, const std::string& file, bool all, std::ostream& out,
                    std::ostream& err) {
  if (all) s.set.SET_CAT = " ";  // for this run only
  const LikelyPairs lp = find_likely_pairs(s, match::Level::Person);
  if (!lp.error.empty()) {
    err << "quillory: NAMES " << lp.error << "\n";
    return kExitFailed;
  }
  if (g_interrupted) {
    err << "quillory: interrupted; " << file << " not written\n";
    return kExitInterrupted;
  }
  // Every field in double quotes, as the names' own columns are.
  std::string text = "\"Score\"," + std::string(csv_header()) + "," + std::string(csv_header()) + "\r\n";
  for (const match::Pair& p : lp.pairs) {
    text += "\"" + std::to_string(p.score) + "\",";
    append_csv_row(text, lp.names[p.a], s.CATTBL);
    text += ",";
    append_csv_row(text, lp.names[p.b], s.CATTBL);
    text += "\r\n";
  }
  TextFile f;
  if (!f.create(file)) {
    err << "quillory: " << file << " " << f.error() << "\n";
    return kExitFailed;
  }
  if (!f.format([&](std::string& buf) { buf += text; }) || !f.close()) {
    err << "quillory: " << file << " " << f.error() << "\n";
    std::error_code ignored;
    fs::remove(file, ignored);  // a table cut short would pass for a whole one
    return kExitFailed;
  }
  out << "wrote " << plural(long(lp.pairs.size()), "pair", "pairs") << " of likely duplicates among "
      << plural(long(lp.names.size()), "name", "names");
  if (s.set.SET_CAT != " ") out << " of category " << s.set.SET_CAT;
  out << " to " << file << "\n";
  return kExitDone;
}

// Whether the file is one of the data directory's own: exporting over NAMES.DAT would destroy
// the names being read, and importing it would read the file being written.
bool is_data_file(const fs::path& file, const fs::path& dir) {
  for (const char* name : kDataFileNames) {
    std::error_code ec;
    if (fs::equivalent(file, dir / name, ec)) return true;
  }
  return false;
}

// `print JOB FILE`: the job by its name on the command line.
void parse_print(const std::vector<std::string>& words, CommandLine& cl) {
  if (words.size() < 2) {
    cl.problem = "print needs a job: " + print_job_names();
    return;
  }
  cl.print.job = find_print_job(words[1]);
  if (!cl.print.job) cl.problem = "unknown print job " + words[1] + "; the jobs are " + print_job_names();
  else if (words.size() != 3) cl.problem = words.size() < 3 ? "print needs a file" : "print takes one file";
  else cl.file = words[2];
}

// The command and its words, after the options were taken out.
void parse_command(const std::vector<std::string>& words, CommandLine& cl) {
  using J = CommandLine::Job;
  const std::string& command = words[0];
  if (command == "print") {
    cl.job = J::Print;
    parse_print(words, cl);
    return;
  }
  if (command == "import") cl.job = J::Import;
  else if (command == "export") cl.job = J::Export;
  else if (command == "duplicates") cl.job = J::Duplicates;
  else cl.problem = "unknown command " + command;
  if (cl.problem.empty() && words.size() != 2)
    cl.problem = command + (words.size() < 2 ? " needs a file" : " takes one file");
  if (cl.problem.empty()) cl.file = words[1];
}

}  // namespace

ProgressShow progress_bar(std::ostream& err) {
  return [&err](const ProgressReport& r) {
    constexpr int kWidth = 30;
    err << "\r\x1b[K";
    if (!r.finished) {
      const int filled = int(r.fraction() * kWidth);
      err << '[' << std::string(size_t(filled), '#') << std::string(size_t(kWidth - filled), '-')
          << "] " << progress_text(r);
    }
    err << std::flush;
  };
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.dir = fs::current_path();
  if (parse_stock_command(args, cl)) return cl;
  std::vector<std::string> words;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && (a == "-h" || a == "--help")) {
      cl.job = CommandLine::Job::Help;
      return cl;
    }
    if (options && a == "--version") {
      cl.job = CommandLine::Job::Version;
      return cl;
    }
    if (options && a == "--") {
      options = false;
    } else if (options && a == "-d") {
      if (++i == args.size()) {
        cl.problem = "-d needs a directory";
        break;
      }
      cl.dir = fs::absolute(args[i]);
    } else if (options && (a == "-a" || a == "--all")) {
      cl.all = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      cl.problem = "unknown option " + a;
      break;
    } else {
      words.push_back(a);
    }
  }
  if (cl.problem.empty() && !words.empty()) parse_command(words, cl);
  if (cl.problem.empty() && cl.all && cl.job != CommandLine::Job::Export &&
      cl.job != CommandLine::Job::Print && cl.job != CommandLine::Job::Duplicates)
    cl.problem = "-a goes with export, print and duplicates";
  if (!cl.problem.empty()) cl.job = CommandLine::Job::Usage;
  return cl;
}

int run_command(const CommandLine& cl, std::ostream& out, std::ostream& err, bool bar) {
  using J = CommandLine::Job;
  if (cl.job == J::Help) {
    out << kQuilloryUsage;
    return kExitDone;
  }
  if (cl.job == J::Version) {
    out << "quillory " << QUILLORY_VERSION << "\n";
    return kExitDone;
  }
  if (cl.job == J::Usage || cl.job == J::FullScreen) {
    err << "quillory: " << cl.problem << "\nTry 'quillory --help'.\n";
    return kExitUsage;
  }
  if (cl.job == J::Stocks) return list_stocks(cl.words, out, err);
  if (is_data_file(cl.file, cl.dir)) {
    err << "quillory: " << cl.file << " is a data file of " << cl.dir.string() << "\n";
    return kExitFailed;
  }
  Job job;
  std::string error;
  if (!job.open(cl.dir, error, err)) {
    err << "quillory: " << error << "\n";
    return kExitFailed;
  }
  if (bar) job.s->show_progress = progress_bar(err);
  switch (cl.job) {
    case J::Import: return import_file(*job.s, cl.file, out, err);
    case J::Export: return export_file(*job.s, cl.file, cl.all, out, err);
    case J::Duplicates: return duplicates_file(*job.s, cl.file, cl.all, out, err);
    default:
      if (!cl.print.job) return print_on_stock(*job.s, cl, out, err);
      // Labels on the sheet stock chosen in setup print as `print labels` on that stock does:
      // nobody is there to answer "Start at label:".
      if (cl.print.job->name == std::string("labels") && job.s->set.SET_LABL == kSheetFormat)
        return print_on_stock(*job.s, stock_print(cl), out, err);
      return print_file(*job.s, cl.print, cl.file, cl.all, out, err);
  }
}

}  // namespace q
