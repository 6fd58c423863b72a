// A file's bytes as the readers of vCard and CSV take them: handed over a read at a time,
// with lines that end in CR LF, LF or CR alone.
#pragma once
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
      if (rest_.empty() && !at_end_) rest_ = more_();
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
};

}  // namespace q
