#include "pdf/pdf_printer.h"

namespace q {

PdfPrinter::PdfPrinter(const Stock& stock, const Nudge& nudge, std::time_t created)
    : doc_(nudge, created), reader_(stock, [this](const Page& page) { doc_.add(page); }) {}

void PdfPrinter::feed(std::string_view printer_bytes) { reader_.feed(printer_bytes); }

void PdfPrinter::finish() {
  reader_.finish();
  doc_.finish();
}

}  // namespace q
