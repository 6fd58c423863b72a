#include "pdf/pdf_device.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"

namespace q {

namespace {

// The jobs write code page 437 and the pages read UTF-8: each character by its glyph, each
// control byte (CR, LF, FF, ESC) and the bytes of the escape sequences as they are. Plain
// ASCII, most of any job, is the same in both.
std::string job_text_as_utf8(std::string_view cp437) {
  if (std::all_of(cp437.begin(), cp437.end(), [](char ch) { return uint8_t(ch) < 127; })) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) {
    if (uint8_t(ch) < 32)
      out += ch;
    else
      append_utf8(out, cp437_to_unicode(uint8_t(ch)));
  }
  return out;
}

}  // namespace

PdfDevice::PdfDevice(std::unique_ptr<PrintDevice> out, std::unique_ptr<PdfPrinter> printer)
    : out_(std::move(out)), printer_(std::move(printer)) {}

size_t PdfDevice::write(std::string_view bytes, std::string& error) {
  if (!send_made(error)) return 0;
  try {
    printer_->feed(job_text_as_utf8(bytes));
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
