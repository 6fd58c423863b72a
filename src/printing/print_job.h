// A print job: the device named in setup (SET_DVNM) opened for one job, blocks of lines
// written to it in one of two framings, control strings, the paged layout of the list
// reports, and the fault prompt when the device fails.
//
// A job is used like this:
//   PrintJob job(s, page);                       // opens; a list report prints its header
//   Selection names(s, Order::Name);
//   while (names.next() && !job.stopped()) job.block(entry(s));
//   job.close();                                 // also after a stop
// close() finishes the last page, completes the output and tells MEM_STATUS where it went.
// A job that is left by an exception (the program is ending) releases the device unfinished.
//
// Output collects in a buffer that goes to the device in writes of tens of kilobytes, when
// the job asks (flush) and when it closes. On the PDF printer (type 5) the job runs as for
// the LaserJet, and its bytes are drawn into pages on the stock the job names.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/stock.h"
#include "platform/print_device.h"

namespace q {

class PdfDevice;

struct Session;
struct SetupRec;

// Whether someone stands at the printer to answer a job's pauses: at the print menu someone
// does; from the command line nobody does, and no job waits for a key.
enum class Attended { Yes, No };

// List reports, rolodex cards and the address book print each line as its text, LF, CR;
// labels, envelopes and custom labels as LF, CR, its text, CR.
enum class Framing { List, Label };

// What the printer reads a job's text in: code page 437 (types 1-4) or UTF-8 (the PDF printer).
enum class Charset { Cp437, Utf8 };

// What a label or envelope job prints: pieces for the name in the record buffer (from the
// names browse), one for each selected name (from the print menu), or custom labels, which
// are envelopes' pieces without the return address.
enum class PrtMode { OneName, Selected, CustomLabels };

// The page layout of a list report. The header is built afresh for every page, after
// MEM_PAGENO was raised for it; its lines do not count against the body length.
struct PageFormat {
  int body_lines = 0;
  std::function<std::vector<std::string>()> header;
};

// Lines framed for the device once, to be sent many times: their bytes and how many they are.
struct FramedBlock {
  std::string bytes;
  int lines = 0;
};

// A document made as PDF already (the alignment grid), with its page count.
struct MadePdf {
  std::string bytes;
  int pages = 0;
};

class PrintJob {
 public:
  // Opens the device for a job of labels, envelopes, rolodex cards or the address book.
  // `control_width` is the width control strings are padded to (20 or 11); `stock` is the
  // paper the job prints on, for the PDF printer's pages.
  PrintJob(Session& s, Framing framing, int control_width, const Stock& stock);
  // The same on a sheet of the system's paper (the address book).
  PrintJob(Session& s, Framing framing, int control_width);
  // Opens the device for a list report, sets MEM_PAGENO to 0 and prints the first header.
  // Reports print on the system's paper.
  PrintJob(Session& s, PageFormat page);
  // Opens the device for a PDF document and sends it; close() completes it.
  PrintJob(Session& s, const MadePdf& made);
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // A block of lines, each already at its full width. In a list report a block that would
  // overrun the page body goes whole onto the next page.
  void block(std::span<const std::string> lines);
  void block(const std::vector<std::string>& lines) { block(std::span<const std::string>(lines)); }
  // A block sent unchanged again and again (the fixed lines of an envelope) is framed once by
  // frame() and sent by block_framed(), exactly as block() would send its lines.
  FramedBlock frame(std::span<const std::string> lines) const;
  void block_framed(const FramedBlock& framed);
  // Printer codes sent as they are, then a text whose control bytes print as blanks, with no
  // framing: text the codes place (addresses on a label stock).
  void placed(std::string_view codes, std::string_view text);
  // A control string: blank-padded to the control width, then CR.
  void control(std::string_view code);
  // The form-feed block that ejects a sheet or an envelope: FF, CR, CR.
  void form_feed();
  // Sends what the buffer holds to the device now: before the job waits for the user to do
  // something at the printer.
  void flush();
  // The Esc check before a name: true when the user confirmed stopping the job, or when a
  // device fault was ignored and nothing more would reach the device.
  bool stopped();
  // The user stopped the job at one of its own pauses: the status says it was stopped.
  void stop() { user_stopped_ = true; }
  // Finishes the last page of a list report and completes the output.
  void close();

 private:
  PrintJob(Session& s, Framing framing, int control_width, std::optional<PageFormat> page,
           const Stock& stock);
  void open(const Stock* stock, bool pdf);
  bool fall_back(const std::string& error);
  void send(std::string_view bytes);
  void fault(const std::string& error);
  void append_frame(std::string& out, std::span<const std::string> lines) const;
  void start_block(int lines);
  void end_block(int lines);
  void start_page();
  void finish_page();
  std::string where_it_went() const;
  Charset charset() const { return pdf_ ? Charset::Utf8 : Charset::Cp437; }

  Session& s_;
  Framing framing_;
  int control_width_;
  std::optional<PageFormat> page_;
  int body_used_ = 0;  // body lines printed on the current page
  PrintTarget target_;
  bool fell_back_ = false;   // the named device could not be opened
  bool not_opened_ = false;  // ... and the user did not want the printer instead
  bool dropped_ = false;     // a fault was ignored: the rest of the job goes nowhere
  bool user_stopped_ = false;  // the user stopped the job before its end
  bool closed_ = false;
  std::string buffer_;  // output not yet written to the device
  std::unique_ptr<PrintDevice> device_;
  PdfDevice* pdf_ = nullptr;  // the device, when it draws PDF pages
  int made_pages_ = 0;        // the pages of the PDF made, once it is whole
  double scale_ = 1;          // the PDF's text made this much smaller to fit the paper
};

// The PDF printer, type 5: it takes the LaserJet's bytes and draws them into pages.
constexpr int kPdfPrinter = 5;
// The printer type the control strings follow: SET_PRTYPE, where the PDF printer is taken as
// the LaserJet, and any value but 1 to 5 (a setup file written elsewhere) as 3, the plain
// ASCII dot matrix.
int printer_type(const SetupRec& set);
bool pdf_printer(const SetupRec& set);
// On the PDF printer a job over no names makes no document (a blank sheet helps nobody):
// true, with the status saying so, when that is the case. The plain printers print their
// headers and codes over no names as ever.
bool no_names_for_pdf(Session& s);
// The same for labels of the name in the buffer asked for 0 times.
bool no_copies_for_pdf(Session& s, int copies);
// The control strings that start and end a job of mailing labels, by label format and
// printer type; only formats 1, 6 and 7 have any. A custom code left blank sends nothing.
// The PDF printer condenses formats 1 and 6 with the LaserJet's pitch codes.
std::vector<std::string> label_start_codes(const SetupRec& set);
std::vector<std::string> label_end_codes(const SetupRec& set);
// The control strings that start envelopes and end envelopes and custom labels: landscape
// and back to portrait on a LaserJet, nothing on the others.
std::vector<std::string> envelope_start_codes(const SetupRec& set);
std::vector<std::string> envelope_end_codes(const SetupRec& set);

}  // namespace q
