// A batch and a read run over any engine of the names store.
#include "store/store.h"

namespace q {

NamesStore::Batch::Batch(NamesStore& s) : s_(s), open_(s.begin_batch()) {}

NamesStore::Batch::~Batch() {
  if (open_) s_.end_batch();
}

bool NamesStore::Batch::commit() {
  if (!open_) return false;
  open_ = false;
  return s_.commit_batch();
}

NamesStore::ReadRun::ReadRun(NamesStore& s) : s_(s), open_(s.begin_read_run()) {}

NamesStore::ReadRun::~ReadRun() {
  if (open_) s_.end_read_run();  // (a store closed meanwhile has ended the run)
}

}  // namespace q
