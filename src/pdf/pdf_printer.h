// A PDF printer: takes the bytes a job sends to a LaserJet and gives back the PDF of the
// pages they print on the job's stock, as it goes. Feed it, take what is ready and send that
// to the device; finish, take the rest.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

#include "pdf/laser_pages.h"
#include "pdf/pdf_document.h"
#include "pdf/stock.h"

namespace q {

class PdfPrinter {
 public:
  // Throws PdfError when there is no font to print with.
  PdfPrinter(const Stock& stock, const Nudge& nudge, std::time_t created);
  // Throws PdfError when cairo fails.
  void feed(std::string_view printer_bytes);
  void finish();
  // The PDF bytes made since the last take(): those of the pages finished meanwhile.
  std::string take() { return doc_.take(); }
  // The pages in the document so far: every page, once finished.
  int pages() const { return doc_.pages(); }

 private:
  PdfDocument doc_;
  LaserPages reader_;
};

}  // namespace q
