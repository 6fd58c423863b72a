// SETUP.DAT: one 325-byte record at offset 0, read and rewritten in place. Bytes after the
// record, if any, are left alone.
#pragma once
#include <filesystem>
#include <string>

#include "data/records.h"

namespace q {

class SetupFile {
 public:
  SetupFile() = default;
  ~SetupFile();
  SetupFile(const SetupFile&) = delete;
  SetupFile& operator=(const SetupFile&) = delete;
  // Opens an existing file for reading and writing; never creates one.
  bool open(const std::filesystem::path& file);
  bool read(SetupRec& out);
  bool write(const SetupRec& in);
  const std::string& error() const { return error_; }

  static bool create(const std::filesystem::path& file, const SetupRec& rec, std::string& error);

 private:
  int fd_ = -1;
  std::string error_;
};

// One running program per data directory: an advisory lock on the directory itself.
class DirLock {
 public:
  ~DirLock();
  bool take(const std::filesystem::path& dir, std::string& error);
 private:
  int fd_ = -1;
};

// errno as a user reads it: "not found", "permission denied", ...
std::string errno_text(int err);

}  // namespace q
