// Search across every text field of the names, at a million names: nothing kept on file. An
// image in memory holds each name's text fields folded (see text_search.h) and its place in
// name order and in ZIP order; a search scans the text for its rarest word, checks the other
// words inside each name found, and marks the places of the names that hold them all.
//
// The image is read in the background on a connection of its own, in short read transactions
// so that the program's own writes never wait long. The names store tells it the number of
// every record written; before answering, the image reads those records again and puts each
// in its place (or, after many writes, as after an import, or after another program's,
// reads everything afresh).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace q {

struct SearchImage;

// The names a search matched, by their places in one order (0 = the first name of the order).
// Valid until the image changes, i.e. until the next find().
class Matches {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  Matches() = default;

  size_t count() const { return count_; }
  // Places in the order: every name of the image, matched or not.
  uint32_t places() const;
  // The first match at or after place p, the last one before p; kNone when there is none.
  uint32_t first_from(uint32_t p) const;
  uint32_t last_before(uint32_t p) const;
  // The record at a place, and the place of a record (kNone when the image lacks it).
  int64_t id_at(uint32_t p) const;
  uint32_t place_of(int64_t id) const;

 private:
  friend class NamesSearch;
  const SearchImage* image_ = nullptr;
  Order order_ = Order::Name;
  std::vector<uint64_t> bits_;  // one per place
  size_t count_ = 0;
};

class NamesSearch {
 public:
  // Over the names of `store`, read apart from it (NamesStore::all_names); the store tells it
  // of every write from now on, until it is destroyed.
  explicit NamesSearch(NamesStore& store);
  ~NamesSearch();
  NamesSearch(const NamesSearch&) = delete;
  NamesSearch& operator=(const NamesSearch&) = delete;

  // Starts reading the image in the background, unless it is there or on its way.
  void start_loading();
  // True when the image can answer now: takes over a finished load and brings it up to date
  // with the writes told since (or, after many, starts reading everything afresh). False
  // while loading, or when the load failed (error() says why; the next call tries again).
  bool ready();
  // Waits up to ms milliseconds for a load to finish; returns how far it got, in percent.
  int wait(int ms);
  const std::string& error() const { return error_; }

  // The names holding every word of the query (see query_words) in their text fields, placed
  // in order o. Needs ready().
  Matches find(std::string_view query, Order o);

  // Bytes of memory the image holds.
  size_t memory() const;

 private:
  struct Load;
  void written(int64_t id);
  bool catch_up();
  bool reread(const std::vector<int64_t>& ids);
  bool put_back(NameRows& rows, const std::vector<int64_t>& ids);

  NamesStore& store_;
  std::unique_ptr<SearchImage> image_;
  std::unique_ptr<Load> load_;
  std::vector<int64_t> written_;  // records written since the image (or its load) began
  bool overflowed_ = false;       // too many to read again one by one: read everything
  std::string error_;
};

}  // namespace q
