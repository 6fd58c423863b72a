/*
 * Opens a benchmark session on data files, with a keyboard that throws if a key is awaited.
 */
#include "bench_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace q::bench {

NoKeys::NoKeys() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + errno_text(errno));
  quiet_.reset(ends[0]);
  // Kept open: closing the write end would make poll report a hang-up, taken for a key.
  writer_.reset(ends[1]);
}

Key NoKeys::get() { throw std::runtime_error("the benchmark waited for a key"); }

bool NoKeys::key_waiting() {
  if (!pace_.due()) return false;
  pollfd p{quiet_.get(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

BenchSession::BenchSession(const std::filesystem::path& data, const std::filesystem::path& work)
    : serial(work) {
  if (auto failure = open_data(files, data)) throw std::runtime_error(*failure);
  // Declared last, s is destroyed before the files and devices passed here.
  s = open_session(files, {scr, kb, clock, help, print, serial}, work);
}

}  // namespace q::bench
