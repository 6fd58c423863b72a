// The file naming the database of a data directory.
#include "store/database_file.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/posix.h"

namespace q {

namespace fs = std::filesystem;

std::string database_url_problem(const std::string& url) {
  char* bad = nullptr;
  PQconninfoOption* opts = PQconninfoParse(url.c_str(), &bad);
  if (!opts) {
    std::string why = bad ? bad : "it cannot be parsed";
    PQfreemem(bad);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return "bad database URL: " + why;
  }
  bool password = false;
  for (PQconninfoOption* o = opts; o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val && *o->val) password = true;
  PQconninfoFree(opts);
  if (password)
    return "the database URL carries a password; keep it in ~/.pgpass or PGPASSWORD instead";
  return "";
}

std::optional<std::string> read_database_url(const fs::path& dir, std::string& error) {
  error.clear();
  const fs::path file = dir / kDatabaseFileName;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::string(kDatabaseFileName) + ": " + errno_text(errno);
    return "";
  }
  std::string url;
  std::getline(in, url);
  if (!url.empty() && url.back() == '\r') url.pop_back();
  if (url.empty()) error = std::string(kDatabaseFileName) + " names no database";
  else if (std::string why = database_url_problem(url); !why.empty()) error = std::string(kDatabaseFileName) + ": " + why;
  return url;
}

bool write_database_url(const fs::path& dir, const std::string& url, std::string& error) {
  const fs::path file = dir / kDatabaseFileName;
  const fs::path part = dir / (std::string(kDatabaseFileName) + ".new");
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  const std::string line = url + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  // Linked rather than renamed: an existing file is never replaced.
  if (!written || ::link(part.c_str(), file.c_str()) != 0) {
    error = errno_text(written ? errno : saved);
    ::unlink(part.c_str());
    return false;
  }
  ::unlink(part.c_str());
  return true;
}

}  // namespace q
