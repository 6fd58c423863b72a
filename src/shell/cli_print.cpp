#include "shell/cli_print.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "data/session.h"
#include "data/text.h"
#include "platform/keyboard.h"
#include "platform/print_device.h"
#include "printing/print_job.h"
#include "shell/rpt_menu.h"
#include "shell/cli.h"

namespace q {

namespace fs = std::filesystem;

namespace {

// A print device that keeps the reason it failed: with nobody at the screen, the fault
// window that shows it is never read.
class ReportingDevice : public PrintDevice {
 public:
  ReportingDevice(std::unique_ptr<PrintDevice> device, std::string& failure, bool& finished)
      : device_(std::move(device)), failure_(failure), finished_(finished) {}
  size_t write(std::string_view bytes, std::string& error) override {
    const size_t done = device_->write(bytes, error);
    if (done < bytes.size()) failure_ = error;
    return done;
  }
  bool finish(std::string& error) override {
    finished_ = device_->finish(error);
    if (!finished_) failure_ = error;
    return finished_;
  }

 private:
  std::unique_ptr<PrintDevice> device_;
  std::string& failure_;
  bool& finished_;
};

class ReportingDevices : public PrintDevices {
 public:
  explicit ReportingDevices(PrintDevices& system) : system_(system) {}
  std::unique_ptr<PrintDevice> open(const PrintTarget& target, std::string& error) override {
    std::unique_ptr<PrintDevice> device = system_.open(target, error);
    if (!device) {
      failure = error;
      return nullptr;
    }
    opened = true;
    return std::make_unique<ReportingDevice>(std::move(device), failure, finished);
  }

  // Whether the file of that name is this job's output: a file is replaced when it is
  // opened, a PDF takes the name when it is finished.
  bool wrote(bool pdf) const { return pdf ? finished : opened; }

  std::string failure;  // why the device last failed
  bool opened = false, finished = false;

 private:
  PrintDevices& system_;
};

bool names_pdf(const std::string& file) { return upper(fs::path(file).extension().string()) == ".PDF"; }

// The end of a PDF job's status: ", 3 pages".
std::string pages_of(const std::string& status) {
  const size_t comma = status.rfind(", ");
  return comma == std::string::npos ? "" : status.substr(comma);
}

}  // namespace

const PrintMenuJob* find_print_job(const std::string& name) {
  const auto& jobs = print_menu_jobs();
  auto it = std::find_if(jobs.begin(), jobs.end(), [&](const PrintMenuJob& j) { return name == j.name; });
  return it == jobs.end() ? nullptr : &*it;
}

std::string print_job_names() {
  std::string names;
  for (const PrintMenuJob& j : print_menu_jobs()) names += (names.empty() ? "" : ", ") + std::string(j.name);
  return names;
}

int print_file(Session& s, const PrintOptions& p, const std::string& file, bool all,
               std::ostream& out, std::ostream& err) {
  ReportingDevices devices(*s.print);
  s.print = &devices;
  // For this run only: SETUP.DAT keeps its category, device and printer type.
  if (all) s.set.SET_CAT = " ";
  const bool pdf = names_pdf(file);
  if (pdf) s.set.SET_PRTYPE = kPdfPrinter;
  s.set.SET_DVNM = fs::absolute(file).string();

  std::string failure;
  try {
    p.job->run(s, Attended::No);
    const std::string status = clip(s.MEM_STATUS);
    // A job stopped by Ctrl+C is told as interrupted, below.
    if (!status.starts_with("Printed") && !status.starts_with("Stopped"))
      failure = devices.failure.empty() ? status : devices.failure;
  } catch (const NobodyToAnswer&) {
    // The job stopped at a fault it would ask the user about.
    failure = devices.failure.empty() ? "the job met a fault" : devices.failure;
  }
  // The keyboard of a command has a key waiting only once Ctrl+C came: the job stopped.
  const bool interrupted = failure.empty() && s.kbd.key_waiting();
  if (!failure.empty() || interrupted) {
    // A file cut short would pass for a whole one; a device (/dev/lp0) stays.
    std::error_code ignored;
    if (devices.wrote(pdf) && fs::is_regular_file(file, ignored)) fs::remove(file, ignored);
    if (interrupted) {
      err << "quillory: interrupted; " << file << " not printed\n";
      return kExitInterrupted;
    }
    err << "quillory: " << failure << "; " << file << " not printed\n";
    return kExitFailed;
  }
  out << "printed " << p.job->name;
  if (s.set.SET_CAT != " ") out << " of category " << s.set.SET_CAT;
  out << " to " << file << (pdf ? pages_of(clip(s.MEM_STATUS)) : "") << "\n";
  return kExitDone;
}

}  // namespace q
