/*
 * Turns the arguments of `stocks` and of `print` on a label or envelope stock into a CommandLine,
 * then runs it on an open session. Parsing comes first and leaves any complaint in `problem`, so a
 * run meets only words that passed the checks. A print run points the session's settings at a PDF
 * file, picks the stock from --stock or else from the setup, and makes sure the file can be
 * written before the job starts. The job's outcome comes back through the session's status line,
 * which is turned into one line of text and an exit status.
 */
#include "shell/cli_stock.h"

#include <fstream>
#include <ostream>

#include "data/session.h"
#include "data/text.h"
#include "pdf/label_templates.h"
#include "pdf/nudge_file.h"
#include "pdf/stock_choice.h"
#include "printing/envelope.h"
#include "printing/labels.h"
#include "printing/print_job.h"
#include "printing/stock_labels.h"
#include "shell/rpt_menu.h"
#include "store/selection.h"
#include "ui/form.h"

namespace q {

namespace fs = std::filesystem;

namespace {

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first word of the arguments that is neither an option nor an option's value.
std::string command_word(const std::vector<std::string>& args) {
  // An option's value is stepped over, so `-d print stocks` gives "stocks", not "print". After
  // `--` the next argument is taken whatever it looks like.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-d" || a == "--stock" || a == "--start") ++i;
    else if (a == "--") return i + 1 < args.size() ? args[i + 1] : "";
    else if (a.empty() || a[0] != '-') return a;
  }
  return "";
}

// Sorts the arguments into the fields of `cl` and returns the first problem, or "" when there is
// none. Fields set before a problem stay set; the caller turns the whole command into Usage.
std::string parse_words(const std::vector<std::string>& args, CommandLine& cl) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "-d" || a == "--stock" || a == "--start";
    // Checked ahead of the branches below, each of which reads args[++i] without looking at the
    // size again.
    if (options && valued && i + 1 == args.size()) return a + " needs a value";
    if (options && a == "--") {
      options = false;
    } else if (options && a == "-d") {
      cl.dir = fs::absolute(args[++i]);
    } else if (options && a == "--stock") {
      cl.stock = args[++i];
    } else if (options && a == "--start") {
      const auto n = number_value(args[++i]);
      // 0 is refused because cl.start uses it for "not given". Whether the number fits the sheet
      // is checked in print_labels, once the stock is known.
      if (!n || *n < 1 || *n > 10000) return "--start needs a label number from 1";
      cl.start = int(*n);
    } else if (options && (a == "-a" || a == "--all")) {
      cl.all = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short for this test and counts as a word; after `--` so does a name like
      // -x.pdf.
      return "unknown option " + a;
    } else {
      cl.words.push_back(a);
    }
  }
  return "";
}

std::string check_print(CommandLine& cl) {
  // words: print, what, FILE
  if (cl.words.size() < 2) return "print needs labels, envelopes or outlines";
  const std::string& what = cl.words[1];
  if (what != "labels" && what != "envelopes" && what != "outlines")
    return "print knows labels, envelopes and outlines on a stock";
  // `print labels` is two words and needs a file; `print labels a.pdf b.pdf` is four and has one
  // too many.
  if (cl.words.size() != 3) return "print " + what + (cl.words.size() < 3 ? " needs a file" : " takes one file");
  if (cl.start && what != "labels") return "--start goes with print labels";
  if (cl.all && what == "outlines") return "-a goes with labels and envelopes";
  // Made absolute against the current directory, not the one given with -d.
  cl.file = fs::absolute(cl.words[2]).string();
  return "";
}

// The job's outcome from its status line: one summary line, or the reason and the status.
int report(Session& s, const std::string& done, const std::string& file, std::ostream& out, std::ostream& err,
           bool stopped = false) {
  const std::string status = clip(s.MEM_STATUS);
  // Looked at before the status line, so an interrupted job gives 130 whatever that line says. The
  // partial file goes, as it would pass for a whole one.
  if (stopped) {
    std::error_code ignored;
    fs::remove(file, ignored);
    err << "quillory: interrupted; " << file << " not written\n";
    return kExitInterrupted;
  }
  if (!status.starts_with("Printed to")) {
    err << "quillory: " << status << "\n";
    return kExitFailed;
  }
  out << done << " to " << file << "; " << status << "\n";
  return kExitDone;
}

// A file the job can write: a fault there would wait for a key nobody types.
bool writable(const std::string& file, std::ostream& err) {
  // Opening creates the file or empties one already there, so callers do this last, after the
  // checks of stock and first label. The probe closes on return, before the job opens the file
  // itself.
  std::ofstream probe(file, std::ios::binary | std::ios::trunc);
  if (probe) return true;
  err << "quillory: " << file << " can't be written\n";
  return false;
}

// Labels and envelopes of no names make no PDF, as the print menu's jobs make none; else
// the file must be writable.
bool ready_for_names(Session& s, const std::string& file, std::ostream& err) {
  if (!no_names_for_pdf(s)) return writable(file, err);
  err << "quillory: " << clip(s.MEM_STATUS) << "\n";
  return false;
}

int print_labels(Session& s, const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const TemplateDatabase& db = template_database();
  std::string error;
  // Stays null only when no --stock was given and the setup's format is not the sheet one; each
  // failed lookup returns at once.
  const LabelTemplate* t = nullptr;
  if (!cl.stock.empty()) {
    if (!(t = stock_named(db, cl.stock, error))) {
      err << "quillory: " << error << "\n";
      return kExitFailed;
    }
  } else if (s.set.SET_LABL == kSheetFormat) {
    if (!(t = chosen_label_stock(s))) {
      err << "quillory: " << clip(s.MEM_STATUS) << "; give --stock NAME\n";
      return kExitFailed;
    }
  }
  if (!t) {  // the classic format of setup, as PDF
    if (cl.start) {
      err << "quillory: --start needs a stock\n";
      return kExitUsage;
    }
    if (!ready_for_names(s, cl.file, err)) return kExitFailed;
    PRT_LBLS(s, PrtMode::Selected);
    return report(s, "printed labels in format " + std::to_string(s.set.SET_LABL), cl.file, out, err);
  }
  const int per_sheet = t->labels_per_sheet();
  // With 21 labels a sheet, --start 21 passes and 22 ends with the usage status before the file is
  // touched.
  if (cl.start > per_sheet) {
    err << "quillory: --start " << cl.start << ": " << t->name() << " has " << per_sheet << " labels a sheet\n";
    return kExitUsage;
  }
  if (!ready_for_names(s, cl.file, err)) return kExitFailed;
  Selection names(s, label_order(s.set));
  // A start of 0, not given, becomes label 1. The job draws its names one at a time from the
  // selection through the lambda.
  const StockRun run = print_sheet_labels(s, *t, std::max(cl.start, 1), [&] { return names.next(); });
  return report(s, "printed " + plural(run.printed, "label", "labels") + " on " + t->name(), cl.file, out, err,
                run.stopped);
}

int print_envelopes(Session& s, const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::optional<PaperEntry> paper;
  if (!cl.stock.empty() && !(paper = paper_by_name(template_database(), cl.stock))) {
    err << "quillory: no envelope " << cl.stock << "\n";
    return kExitFailed;
  }
  // A named envelope wins over the setup's. Having neither is no error here, unlike a missing
  // sheet stock for labels: the classic envelope is printed below.
  if (!paper) paper = chosen_envelope(s);
  if (!ready_for_names(s, cl.file, err)) return kExitFailed;
  if (!paper) {
    ENVELOPE(s, PrtMode::Selected);
    return report(s, "printed envelopes", cl.file, out, err);
  }
  Selection names(s, label_order(s.set));
  const StockRun run = print_stock_envelopes(s, *paper, [&] { return names.next(); });
  return report(s, "printed " + plural(run.printed, "envelope", "envelopes") + " " + paper->name, cl.file, out,
                err, run.stopped);
}

int print_outlines(Session& s, const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::string error;
  const LabelTemplate* t = cl.stock.empty() ? chosen_label_stock(s) : stock_named(template_database(), cl.stock, error);
  if (!t) {
    err << "quillory: " << (cl.stock.empty() ? clip(s.MEM_STATUS) + "; give --stock NAME" : error) << "\n";
    return kExitFailed;
  }
  // Outlines carry no names, so only the file is checked and an empty selection does not matter.
  if (!writable(cl.file, err)) return kExitFailed;
  print_outline_sheet(s, *t, read_nudge(s.data_dir));
  return report(s, "printed the outline sheet of " + t->name(), cl.file, out, err);
}

// `print` is a stock's when it prints outlines or names a stock or a first label; the other
// print jobs are the print menu's.
bool stock_print_args(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--stock" || a == "--start" || a == "outlines") return true;
  return false;
}

}  // namespace

// False means the arguments are not for this parser, and `cl` is still untouched, so the general
// parser can start afresh. True means `cl` is settled, even if only as Usage with a problem.
bool parse_stock_command(const std::vector<std::string>& args, CommandLine& cl) {
  const std::string command = command_word(args);
  if (command != "stocks" && !(command == "print" && stock_print_args(args))) return false;
  for (const std::string& a : args)
    if (a == "-h" || a == "--help") return false;
  cl.problem = parse_words(args, cl);
  if (cl.problem.empty() && command == "stocks") {
    // Drops the command word, so `stocks avery l7160` leaves two words to match.
    cl.words.erase(cl.words.begin());
    if (cl.all || !cl.stock.empty() || cl.start) cl.problem = "stocks takes only words";
    cl.job = CommandLine::Job::Stocks;
  }
  if (cl.problem.empty() && command == "print") {
    cl.problem = check_print(cl);
    cl.job = CommandLine::Job::Print;
  }
  // Comes last, since it must override the job set above when a check failed.
  if (!cl.problem.empty()) cl.job = CommandLine::Job::Usage;
  return true;
}

int list_stocks(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const TemplateDatabase& db = template_database();
  // Notes on skipped entries go to `err`, which keeps `out` to one line per stock for a script to
  // read.
  for (const std::string& line : db.skipped) err << "quillory: " << line << "\n";
  const auto found = matching_stocks(db, words);
  for (const LabelTemplate* t : found) out << stock_line(*t) << "\n";
  if (found.empty()) {
    err << "quillory: no stock matches";
    for (const std::string& w : words) err << " " << w;
    err << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

// Rewrites a print menu job as the words check_print would have passed. With no stock or start
// set, print_labels then takes the sheet stock of the setup.
CommandLine stock_print(const CommandLine& cl) {
  CommandLine stock = cl;
  stock.file = fs::absolute(cl.file).string();
  stock.words = {"print", cl.print.job->name, stock.file};
  stock.print.job = nullptr;
  return stock;
}

int print_on_stock(Session& s, const CommandLine& cl, std::ostream& out, std::ostream& err) {
  // For this run only; SETUP.DAT keeps its own.
  s.set.SET_PRTYPE = kPdfPrinter;
  s.set.SET_DVNM = cl.file;  // absolute, so never a device's name
  if (cl.all) s.set.SET_CAT = " ";
  // Three words are there by now, from check_print or stock_print. What is neither labels nor
  // envelopes falls through to outlines.
  const std::string& what = cl.words[1];
  if (what == "labels") return print_labels(s, cl, out, err);
  if (what == "envelopes") return print_envelopes(s, cl, out, err);
  return print_outlines(s, cl, out, err);
}

}  // namespace q
