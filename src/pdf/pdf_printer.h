// A PDF printer: takes the bytes a job sends to a LaserJet and gives back the PDF of the
// pages they print on the job's stock, as it goes. Feed it, take what is ready and send that
// to the device; finish, take the rest.
//
// Drawing a page costs more than a job spends reading and laying out its names, so the
// pages are drawn on a thread of the printer's own while the job goes on: a job of labels
// takes about as long as the slower of the two, not their sum. The job's bytes wait in a
// queue of bounded size, so memory stays flat however long the job.
#pragma once
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "pdf/laser_pages.h"
#include "pdf/pdf_document.h"
#include "pdf/stock.h"

namespace q {

class PdfPrinter {
 public:
  // Throws PdfError when there is no font to print with or the nudge's scale is not above 0.
  PdfPrinter(const Stock& stock, const Nudge& nudge, std::time_t created);
  // A job left unfinished: the drawing stops, and what was not taken is thrown away.
  ~PdfPrinter();
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  // Queues the bytes, waiting while much is queued already. Throws PdfError when drawing
  // failed (cairo failed); nothing more is drawn then.
  void feed(std::string_view printer_bytes);
  // Waits until every page is drawn and the document ended. Throws PdfError as feed() does.
  void finish();
  // The PDF bytes made since the last take().
  std::string take();
  // The pages of the document, once finished.
  int pages() const { return doc_.pages(); }

 private:
  void draw();

  PdfDocument doc_;
  LaserPages reader_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string queued_;  // the job's bytes, not yet drawn
  std::string made_;    // the document's bytes, not yet taken
  bool ending_ = false;     // finish() was called
  bool abandoned_ = false;  // the printer is being destroyed unfinished
  bool done_ = false;       // the drawing thread has stopped
  std::exception_ptr failed_;
  std::thread drawing_;  // last: it starts once everything above is ready
};

}  // namespace q
