// Line-oriented text files: EXPORT.FIL, MERGE.FIL and the other exports are written, IMPORT.FIL
// is read. Bytes pass through as they are; a written line ends in CR LF. Output goes through
// a 64 KiB buffer, one system call per buffer, and lines can be formatted straight into it.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/posix.h"

namespace q {

class TextFile {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  // Destruction closes without reporting; a writer that cares calls close() first.

  // Creates the file for writing, replacing one of the same name. False with error().
  bool create(const std::filesystem::path& file);
  // Opens an existing regular file for reading. False with error() ("not found", "is a
  // directory", "not a regular file": a pipe or a device never ends, so it is refused
  // before anything waits on it).
  bool open(const std::filesystem::path& file);

  // Appends one line and its CR LF. Once a write has failed every later one fails too, and
  // error() keeps the first reason ("disk full").
  bool write_line(std::string_view line) {
    return format([&](std::string& out) {
      out.append(line);
      out.append("\r\n");
    });
  }
  // Lets `append(std::string&)` add bytes (their own line ends included) at the end of the
  // buffer, which is written out once it holds a buffer's worth. False, as write_line.
  template <class Append>
  bool format(Append&& append) {
    if (!error_.empty()) return false;
    append(buf_);
    return buf_.size() < kBufferSize || flush();
  }

  // The next bytes of the file, as many as one read brings; an empty view at the end of the
  // file, or on a read error (error() then says which).
  std::string_view read();
  // Reads from the first byte again.
  bool rewind();
  // Writes out what is still buffered and closes; false with error() when any write failed.
  bool close();
  const std::string& error() const { return error_; }

 private:
  bool flush();
  Fd fd_;
  bool writing_ = false;
  std::string buf_;  // bytes not yet written, or the bytes last read
  std::string error_;
};

}  // namespace q
