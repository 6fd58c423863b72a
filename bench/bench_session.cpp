#include "bench_session.h"

#include <stdexcept>

namespace q::bench {

Key NoKeys::get() { throw std::runtime_error("the benchmark waited for a key"); }

BenchSession::BenchSession(const std::filesystem::path& data, const std::filesystem::path& work) {
  if (!names.open(data / "NAMES.DAT") || !cats.open(data / "CATS.DAT") || !cats.load(cattbl) ||
      !setup.open(data / "SETUP.DAT"))
    throw std::runtime_error("cannot open the data files of " + data.string());
  s = std::make_unique<Session>(scr, kb, clock, names, cats, setup, help, work);
  s->CATTBL = cattbl;
  if (!setup.read(s->set)) throw std::runtime_error(setup.error());
}

}  // namespace q::bench
