#include "bench_session.h"

#include <stdexcept>

namespace q::bench {

Key NoKeys::get() { throw std::runtime_error("the benchmark waited for a key"); }

BenchSession::BenchSession(const std::filesystem::path& data, const std::filesystem::path& work)
    : serial(work) {
  if (auto failure = open_data(files, data, Locking::Skip)) throw std::runtime_error(*failure);
  s = open_session(files, {scr, kb, clock, help, print, serial}, work);
}

}  // namespace q::bench
