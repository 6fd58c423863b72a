// Moving through the names a search matched.
#include "names/name_list.h"

namespace q {

MatchList::MatchList(NamesStore& names, NamesSearch& search, std::string query)
    : names_(names), search_(search), query_(std::move(query)), order_(names.order()) {
  refresh();
}

void MatchList::refresh() {
  matches_ = search_.find(query_, order_);
  top();
}

void MatchList::set_order(Order o) {
  names_.set_order(o);
  if (o != order_) {
    order_ = o;
    matches_ = search_.find(query_, order_);
  }
  top();
}

void MatchList::top() {
  place_ = 0;
  on_ = false;
}

void MatchList::bottom() {
  place_ = matches_.places();
  on_ = false;
}

// The store knows where a key falls among all names: the first name at or after it.
void MatchList::seek(const NameRec& buf) {
  names_.seek(buf);
  // Stepping onto the record names it without reading its fields.
  place_ = names_.skip(1) == 1 ? matches_.place_of(names_.pointer()) : Matches::kNone;
  if (place_ == Matches::kNone) place_ = matches_.places();
  on_ = false;
}

uint32_t MatchList::following() const { return matches_.first_from(on_ ? place_ + 1 : place_); }
uint32_t MatchList::preceding() const { return matches_.last_before(place_); }

bool MatchList::read(uint32_t place, NameRec& buf) {
  if (place == Matches::kNone) return false;
  const int64_t id = matches_.id_at(place);
  if (!names_.get(id, buf)) return false;
  place_ = place;
  on_ = true;
  last_ = id;
  return true;
}

bool MatchList::next(NameRec& buf) { return read(following(), buf); }
bool MatchList::prev(NameRec& buf) { return read(preceding(), buf); }

int MatchList::skip(int n) {
  int moved = 0;
  for (; moved < (n < 0 ? -n : n); ++moved) {
    const uint32_t p = n > 0 ? following() : preceding();
    if (p == Matches::kNone) break;
    place_ = p;
    on_ = true;
    last_ = matches_.id_at(p);
  }
  return moved;
}

bool MatchList::eof() { return following() == Matches::kNone; }

// A name that no longer matches (just changed) still has its place among the names.
bool MatchList::get(int64_t ptr, NameRec& buf) {
  if (!names_.get(ptr, buf)) return false;
  last_ = ptr;
  const uint32_t p = matches_.place_of(ptr);
  if (p != Matches::kNone) {
    place_ = p;
    on_ = true;
  }
  return true;
}

}  // namespace q
