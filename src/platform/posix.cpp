// errno texts, the owning descriptor, whole writes, new files and network file systems.
#include "platform/posix.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace q {

std::string errno_text(int err) {
  switch (err) {
    case 0: return "";
    case ENOENT: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "disk full";
    case EROFS: return "read-only file system";
    case EISDIR: return "is a directory";
    default: {
      std::string s = std::strerror(err);
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
    }
  }
}

std::string regular_file_problem(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno_text(errno);
  if (S_ISDIR(st.st_mode)) return errno_text(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return "";
}

void Fd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool Fd::close() noexcept { return fd_ < 0 || ::close(release()) == 0; }

namespace {

// The one loop of whole writes: `put` writes from an offset into `bytes` and returns what
// write(2) returns.
template <class Put>
size_t write_whole(std::string_view bytes, Put put) noexcept {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = put(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;  // a file that takes nothing more is full
      break;
    }
    done += size_t(n);
  }
  return done;
}

}  // namespace

size_t write_all(int fd, std::string_view bytes) noexcept {
  return write_whole(bytes, [&](size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

size_t write_all_at(int fd, std::string_view bytes, off_t offset) noexcept {
  return write_whole(bytes, [&](size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
  });
}

Fd create_file(const std::filesystem::path& file, Existing existing) {
  const int how = existing == Existing::Refuse ? O_EXCL : O_TRUNC;
  return Fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | how, 0664));
}

namespace {

// A new file beside `file`, of a name nobody else uses.
Fd new_file_beside(const std::filesystem::path& file, std::filesystem::path& made) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 100; ++tries) {
    made = file.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".new";
    Fd fd = create_file(made, Existing::Refuse);
    if (fd || errno != EEXIST) return fd;
  }
  return Fd();
}

}  // namespace

bool replace_file(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temporary;
  Fd fd = new_file_beside(file, temporary);
  if (!fd) return false;
  struct stat old {};
  bool done = (::stat(file.c_str(), &old) != 0 || ::fchmod(fd.get(), old.st_mode & 07777) == 0) &&
              write_all(fd.get(), bytes) == bytes.size() && ::fsync(fd.get()) == 0 && fd.close() &&
              ::rename(temporary.c_str(), file.c_str()) == 0;
  if (!done) {
    const int e = errno;
    ::unlink(temporary.c_str());
    errno = e;
    return false;
  }
  // The rename itself is kept once the directory is synced.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  if (Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) ::fsync(d.get());
  return true;
}

void share_new_files_with_group(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !(st.st_mode & S_ISGID)) return;
  const mode_t mask = ::umask(0);
  ::umask(mask & ~mode_t(S_IRWXG));
}

namespace {

// Mount points in mountinfo escape blanks, tabs, newlines and backslashes as octal.
std::string unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view oct = field.substr(i + 1, 3);
      if (oct.find_first_not_of("01234567") == std::string_view::npos) {
        out += char((oct[0] - '0') * 64 + (oct[1] - '0') * 8 + (oct[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

bool under(const std::string& dir, const std::string& mount) {
  if (mount == "/") return true;
  return dir.compare(0, mount.size(), mount) == 0 &&
         (dir.size() == mount.size() || dir[mount.size()] == '/');
}

}  // namespace

std::string mount_type(std::string_view mountinfo, const std::string& dir) {
  std::string type;
  size_t best = 0;
  size_t at = 0;
  while (at < mountinfo.size()) {
    const size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
    const std::vector<std::string_view> w = words(mountinfo.substr(at, end - at));
    at = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const auto dash = std::find(w.begin(), w.end(), std::string_view("-"));
    if (w.size() < 5 || dash == w.end() || dash + 1 == w.end()) continue;
    const std::string mount = unescaped(w[4]);
    if (under(dir, mount) && mount.size() >= best) {
      best = mount.size();
      type = std::string(dash[1]);
    }
  }
  return type;
}

std::string network_file_system(long fs_magic, std::string_view fuse_type) {
  switch (static_cast<unsigned long>(fs_magic) & 0xffffffffUL) {
    case 0x6969: return "NFS";
    case 0x517B: return "SMB";
    case 0xFF534D42: return "CIFS";
    case 0xFE534D42: return "SMB";
    case 0x01021997: return "9p";
    case 0x5346414F: return "AFS";
    case 0x00C36400: return "Ceph";
    case 0x73757245: return "Coda";
    case 0x564C: return "NCP";
    case 0x65735546:  // FUSE: network only for the file systems that reach another machine
      for (std::string_view net : {"fuse.sshfs", "fuse.rclone", "fuse.smbnetfs", "fuse.davfs2",
                                   "fuse.curlftpfs", "fuse.s3fs", "fuse.gcsfuse"})
        if (fuse_type == net) return std::string(fuse_type.substr(5));
      return "";
    default: return "";
  }
}

std::string network_file_system(const std::filesystem::path& dir) {
  struct statfs fs {};
  if (::statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return "";
  std::string fuse_type;
  if ((static_cast<unsigned long>(fs.f_type) & 0xffffffffUL) == 0x65735546) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(dir.empty() ? "." : dir, ec);
    if (!ec) fuse_type = mount_type(text, real.string());
  }
  return network_file_system(long(fs.f_type), fuse_type);
}

}  // namespace q
