// Line-oriented text files: EXPORT.FIL and MERGE.FIL are written, IMPORT.FIL is read.
// Bytes pass through as they are (code page 437); every written line ends in CR LF.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/posix.h"

namespace q {

class TextFile {
 public:
  // Destruction closes without reporting; a writer that cares calls close() first.

  // Creates the file for writing, replacing one of the same name. False with error().
  bool create(const std::filesystem::path& file);
  // Opens an existing regular file for reading. False with error() ("not found",
  // "is a directory").
  bool open(const std::filesystem::path& file);

  // Appends one line and its CR LF. Once a write has failed every later one fails too, and
  // error() keeps the first reason ("disk full").
  bool write_line(std::string_view line);
  // The next bytes of the file, as many as one read brings; an empty view at the end of the
  // file, or on a read error (error() then says which).
  std::string_view read();
  // Writes out what is still buffered and closes; false with error() when any write failed.
  bool close();
  const std::string& error() const { return error_; }

 private:
  bool flush();
  Fd fd_;
  bool writing_ = false;
  std::string buf_;  // lines not yet written, or the bytes last read
  std::string error_;
};

}  // namespace q
