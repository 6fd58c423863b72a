// Preloaded into the real program by end-to-end tests: logs, one byte each, the writes to
// the terminal ('w': a write to standard output) and the looks at the keyboard ('p': a poll
// of standard input), so a test can count them around one key or one job.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace {

template <class Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PollFn = int (*)(pollfd*, nfds_t, int);
using PpollFn = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);

// Appends the mark to the file QUILLORY_CALL_LOG names; nothing when it names none.
void mark(char what) {
  static int log = [] {
    const char* path = std::getenv("QUILLORY_CALL_LOG");
    return path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }();
  static WriteFn write_fn = real<WriteFn>("write");
  if (log >= 0) write_fn(log, &what, 1);
}

void mark_if_stdin(const pollfd* fds, nfds_t n) {
  for (nfds_t i = 0; i < n; ++i)
    if (fds[i].fd == STDIN_FILENO) return mark('p');
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  static WriteFn fn = real<WriteFn>("write");
  if (fd == STDOUT_FILENO) mark('w');
  return fn(fd, buf, n);
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
  static PollFn fn = real<PollFn>("poll");
  mark_if_stdin(fds, n);
  return fn(fds, n, timeout);
}

extern "C" int ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask) {
  static PpollFn fn = real<PpollFn>("ppoll");
  mark_if_stdin(fds, n);
  return fn(fds, n, timeout, mask);
}
