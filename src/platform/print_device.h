// The print device: where the raw bytes of a print job go. The device name of setup is a
// DOS device or a file: LPT1 to LPT3 and PRN are the system printer (CUPS, through
// `lp -o raw`, or plain `lp` for a PDF), COM1 to COM4 and AUX a serial line, NUL nowhere,
// anything else a file.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace q {

enum class DeviceKind { File, Printer, Serial, Nul };

struct PrintTarget {
  DeviceKind kind = DeviceKind::File;
  std::filesystem::path path;  // the file or the serial device; empty for the printer and NUL
  std::string name;            // the name the status line shows ("LPT1", "REPORT.TXT")
  // The output is a PDF document: lp converts it for the printer's queue (no `-o raw`), and
  // a file gets its name only once the document is complete.
  bool pdf = false;
};

// What a device name stands for. Device names are taken in any case, with or without a
// trailing colon; a file name keeps its case, and a relative one is a file in the data
// directory.
PrintTarget print_target(std::string_view device_name, const std::filesystem::path& data_dir);
// The standard printer, which takes the output of a name that can't be opened.
PrintTarget standard_printer();
// Whether a device name is CON, the screen itself: in any case, with or without its colon.
bool names_console(std::string_view device_name);
// Why a file name can't take print output because it is a terminal, which the output would
// scramble ("/dev/tty: a terminal, not a printer"); empty when it is none. Names the
// program's own screen goes by count whether or not they lead to a terminal now.
std::string terminal_problem(const std::filesystem::path& file);

// One job's output on an open device. Destroying it without finish() releases the device
// and lets nothing more through: a job abandoned half-way prints nothing on the printer.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  // Sends the bytes in order. Returns how many went out; when that is fewer than given,
  // `error` says why, and the rest may be offered again.
  virtual size_t write(std::string_view bytes, std::string& error) = 0;
  // Completes the output: the file is closed, or the job is handed to lp and lp's exit
  // status checked. False, with `error`, when that failed; it may be tried again.
  virtual bool finish(std::string& error) = 0;
};

class PrintDevices {
 public:
  virtual ~PrintDevices() = default;
  // Opens a target for one job; null, with `error`, when it can't be opened.
  virtual std::unique_ptr<PrintDevice> open(const PrintTarget& target, std::string& error) = 0;
};

// The system's devices. A file is created or replaced; a PDF file is written under a
// temporary name beside it and takes its name when it is complete, so a job that fails or is
// abandoned leaves no half a document behind (a device file such as /dev/full is written as
// it is). A terminal is refused. The printer's output is spooled to a temporary file and
// given to lp on its standard input when the job finishes, so a failing lp can be retried
// with the whole job, and a job that was abandoned never reaches the printer; lp is started
// directly, never through a shell, and the device name never stands on its command line. A
// serial line is written raw, without output translation.
class SystemPrintDevices : public PrintDevices {
 public:
  std::unique_ptr<PrintDevice> open(const PrintTarget& target, std::string& error) override;
};

}  // namespace q
