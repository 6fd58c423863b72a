#include "pdf/pdf_device.h"

#include <utility>

namespace q {

PdfDevice::PdfDevice(std::unique_ptr<PrintDevice> out, std::unique_ptr<PdfPrinter> printer)
    : out_(std::move(out)), printer_(std::move(printer)) {}

size_t PdfDevice::write(std::string_view bytes, std::string& error) {
  if (!send_made(error)) return 0;
  try {
    printer_->feed(bytes);
  } catch (const PdfError& e) {
    error = e.what();
    return 0;
  }
  // A device that fails now is reported at the next write, with these bytes already drawn.
  std::string later;
  send_made(later);
  return bytes.size();
}

bool PdfDevice::finish(std::string& error) {
  if (!ended_) {
    try {
      printer_->finish();
    } catch (const PdfError& e) {
      error = e.what();
      return false;
    }
    ended_ = true;
  }
  return send_made(error) && out_->finish(error);
}

bool PdfDevice::send_made(std::string& error) {
  unsent_ += printer_->take();
  unsent_.erase(0, out_->write(unsent_, error));
  return unsent_.empty();
}

}  // namespace q
