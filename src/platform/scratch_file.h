// A file of working data too large to keep in memory: unnamed, in the temporary directory,
// gone when it is closed or the program dies. Written front to back, read anywhere.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/posix.h"

namespace q {

class ScratchFile {
 public:
  // Makes the file in $TMPDIR, else /tmp; false with why ("TEMP DIR not found") when it
  // cannot.
  bool open(std::string& error);
  // Adds bytes at the end; false with why ("TEMP FILE disk full") when they cannot be written.
  bool append(std::string_view bytes, std::string& error);
  // Reads `n` bytes from `offset` into `out`; false with why when they cannot be read back.
  bool read(off_t offset, size_t n, std::string& out, std::string& error);

 private:
  bool write_pending(std::string& error);

  Fd fd_;
  std::string pending_;  // appended bytes not yet written, written in large pieces
  off_t written_ = 0;    // bytes on file
};

}  // namespace q
