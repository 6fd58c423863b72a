// SETUP.DAT: one 325-byte record at offset 0, read and rewritten in place. Bytes after the
// record, if any, are left alone.
#pragma once
#include <filesystem>
#include <string>

#include "data/records.h"
#include "platform/posix.h"

namespace q {

class SetupFile {
 public:
  // Opens an existing file for reading and writing; never creates one. With `read_only` set
  // (why nothing may be written) the file is only read and write() fails with that reason.
  bool open(const std::filesystem::path& file, const std::string& read_only = {});
  bool read(SetupRec& out);
  bool write(const SetupRec& in);
  const std::string& error() const { return error_; }

  static bool create(const std::filesystem::path& file, const SetupRec& rec, std::string& error);

 private:
  Fd fd_;
  std::string error_;
  std::string read_only_;
};

}  // namespace q
