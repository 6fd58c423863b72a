// Standard input, standard output and pipes for the command line. The import reads its file
// more than once (to learn its kind, and again after a failure), so what comes through a pipe
// is first kept in a temporary file; an export to standard output is written to one and then
// copied out, so that a failed export writes nothing.
#pragma once
#include <filesystem>
#include <string>

namespace q {

class TempCopy {
 public:
  TempCopy() = default;
  ~TempCopy();
  TempCopy(const TempCopy&) = delete;
  TempCopy& operator=(const TempCopy&) = delete;

  // Makes an empty temporary file; false with the reason.
  bool make(std::string& error);
  // Makes one holding all of `file` ("-" is standard input); false with the reason, or with
  // `interrupted` set when Ctrl+C came meanwhile.
  bool fill_from(const std::string& file, std::string& error, bool& interrupted);
  // Copies the file to standard output; false with the reason.
  bool copy_to_stdout(std::string& error) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whether a file to import is read through a temporary copy: standard input ("-"), a pipe
// or a socket (/dev/stdin among them). A device or a directory is not: it is refused as before.
bool read_through_copy(const std::string& file);

}  // namespace q
