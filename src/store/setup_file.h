// SETUP.DAT: one 325-byte record at offset 0, read afresh each time and rewritten whole
// through a new file renamed into place, so that two programs saving setup at once leave one
// whole record, never a mix. Bytes after the record, if any, are kept.
#pragma once
#include <filesystem>
#include <string>

#include "data/records.h"
#include "platform/posix.h"

namespace q {

class SetupFile {
 public:
  // Checks that an existing file can be read and written; never creates one. With
  // `read_only` set (why nothing may be written) the file is only read and write() fails
  // with that reason.
  bool open(const std::filesystem::path& file, const std::string& read_only = {});
  bool read(SetupRec& out);
  bool write(const SetupRec& in);
  const std::string& error() const { return error_; }

  static bool create(const std::filesystem::path& file, const SetupRec& rec, std::string& error);

  // The 325 bytes of a record, its text in code page 437.
  static std::string image(SetupRec rec);

 private:
  // The whole file as it is now; false with error_.
  bool read_whole(std::string& bytes);

  std::filesystem::path path_;  // empty until opened
  std::string error_;
  std::string read_only_;
};

}  // namespace q
