// A file's bytes as the readers of vCard and CSV take them: handed over a read at a time,
// with lines that end in CR LF, LF or CR alone.
#pragma once
#include <cstring>
#include <functional>
#include <string_view>

namespace q {

class FileBytes {
 public:
  // `more` hands over the next bytes of the file: an empty view at its end.
  explicit FileBytes(std::function<std::string_view()> more) : more_(std::move(more)) {}
  // Makes rest() hold at least one byte; false at the end of the file. The LF of a CR LF
  // whose CR ended a line is passed over here.
  bool fill() {
    for (;;) {
      if (rest_.empty() && !at_end_) {
        rest_ = more_();
        lf_known_ = false;
      }
      if (rest_.empty()) {
        at_end_ = true;
        return false;
      }
      if (!after_cr_) return true;
      after_cr_ = false;
      if (rest_.front() == '\n') rest_.remove_prefix(1);
    }
  }
  // The bytes of the last read not yet taken; the reader takes them by removing a prefix.
  std::string_view& rest() { return rest_; }
  // Where in rest() the first CR or LF stands; rest().size() when it holds none. The next
  // LF of a read is looked for once, so that a file of CR-ended lines is not searched to
  // the end of the read for every line.
  size_t line_end() {
    const char* p = rest_.data();
    if (!lf_known_ || (lf_ && lf_ < p)) {
      lf_ = static_cast<const char*>(std::memchr(p, '\n', rest_.size()));
      lf_known_ = true;
    }
    const size_t lf = lf_ ? size_t(lf_ - p) : rest_.size();
    const void* cr = std::memchr(p, '\r', lf);
    return cr ? size_t(static_cast<const char*>(cr) - p) : lf;
  }
  // Takes the CR or LF at the front, which ends a line.
  void take_line_end() {
    after_cr_ = rest_.front() == '\r';
    rest_.remove_prefix(1);
  }

 private:
  std::function<std::string_view()> more_;
  std::string_view rest_;
  bool at_end_ = false;
  bool after_cr_ = false;
  const char* lf_ = nullptr;  // the next LF of this read, null for none
  bool lf_known_ = false;
};

}  // namespace q
