#include "pdf/pdf_printer.h"

#include <utility>

namespace q {

namespace {

// Enough for a few sheets of labels: the job runs ahead of the drawing by no more.
constexpr size_t kMostQueued = 256 * 1024;

}  // namespace

PdfPrinter::PdfPrinter(const Stock& stock, const Nudge& nudge, std::time_t created)
    : doc_(nudge, created),
      reader_(stock, [this](const Page& page) { doc_.add(page); }),
      drawing_([this] { draw(); }) {}

PdfPrinter::~PdfPrinter() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
  drawing_.join();
}

void PdfPrinter::feed(std::string_view printer_bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queued_.size() < kMostQueued || done_; });
  if (failed_) std::rethrow_exception(failed_);
  const bool was_empty = queued_.empty();
  queued_ += printer_bytes;
  if (was_empty) changed_.notify_all();
}

void PdfPrinter::finish() {
  std::unique_lock lock(mutex_);
  ending_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_; });
  if (failed_) std::rethrow_exception(failed_);
}

std::string PdfPrinter::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(made_, std::string());
}

// The drawing thread: takes whatever is queued, draws it, hands the document's bytes over;
// at the end it ends the last page and the document.
void PdfPrinter::draw() {
  std::string bytes;
  for (;;) {
    bool ending;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !queued_.empty() || ending_ || abandoned_; });
      if (abandoned_) break;
      bytes.swap(queued_);
      ending = ending_ && bytes.empty();
    }
    changed_.notify_all();  // there is room in the queue again
    try {
      if (ending) {
        reader_.finish();
        doc_.finish();
      } else {
        reader_.feed(bytes);
        bytes.clear();
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      failed_ = std::current_exception();
      break;
    }
    std::string made = doc_.take();
    std::lock_guard lock(mutex_);
    made_ += made;
    if (ending) break;
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

}  // namespace q
