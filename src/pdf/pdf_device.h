// The PDF printer as a print device: the LaserJet bytes a job sends are drawn into pages, and
// the document goes to the device the job opened (a file, lp, a serial line, nowhere) as it
// is made.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "pdf/pdf_printer.h"
#include "platform/print_device.h"

namespace q {

class PdfDevice : public PrintDevice {
 public:
  PdfDevice(std::unique_ptr<PrintDevice> out, std::unique_ptr<PdfPrinter> printer);

  // Takes the job's bytes whole once the document made so far has reached the device; when
  // it has not, takes none and says why, and the next write or finish sends it again.
  size_t write(std::string_view bytes, std::string& error) override;
  // Ends the document, sends the rest of it and finishes the device; may be tried again.
  bool finish(std::string& error) override;
  // The pages of the document, once finished.
  int pages() const { return printer_->pages(); }

 private:
  bool send_made(std::string& error);

  std::unique_ptr<PrintDevice> out_;
  std::unique_ptr<PdfPrinter> printer_;
  std::string unsent_;  // document bytes the device has not taken yet
  bool ended_ = false;
};

}  // namespace q
