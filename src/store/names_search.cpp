// The search image: how it is read, kept right and scanned.
#include "store/names_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "data/text.h"
#include "data/unicode.h"
#include "store/names_table.h"
#include "store/text_search.h"

namespace q {

namespace {

// Ends every field of a name's text: no word holds it, so none matches across two fields or
// two names.
constexpr char kFieldEnd = '\x1f';

// Rows read per statement while loading: one short read transaction each (a few ms).
constexpr int kLoadChunk = 4096;

// Up to this many records written since the image was read are read again one by one (each
// costs a pass over the image's arrays); more, as after an import, and the image is read
// afresh, which costs about as much as that many passes.
constexpr size_t kRereadLimit = 100;

// The fields searched: every text field but the category codes.
constexpr bool searched(const NameField& f) {
  return f.text && f.text != &NameRec::NAM_CATS;
}

// A row's searched fields, folded and each ended by kFieldEnd, appended to text.
void append_text(const NameRow& row, std::string& text) {
  for (size_t i = 0; i < kNameFields.size(); ++i) {
    if (searched(kNameFields[i])) {
      fold_into(text, clipped(row.text[i]));
      text += kFieldEnd;
    }
  }
}

// The fields a row's keys are made of, for key_of.
void read_key_fields(const NameRow& row, NameRec& r) {
  for (size_t i = 0; i < kNameFields.size(); ++i) {
    const NameField& f = kNameFields[i];
    if (f.text == &NameRec::NAM_LAST || f.text == &NameRec::NAM_FRST || f.text == &NameRec::NAM_ZIP) {
      std::string& out = r.*f.text;
      out.assign(row.text[i].substr(0, f.width));
      out.resize(f.width, ' ');
    }
  }
}

// A key with its record, compared as the names file's indexes compare: key bytes, then the
// record number.
bool before(std::string_view ka, int64_t ia, std::string_view kb, int64_t ib) {
  const int c = ka.compare(kb);
  return c < 0 || (c == 0 && ia < ib);
}

}  // namespace

struct SearchImage {
  std::string text;                              // slot after slot, each its fields + kFieldEnd
  std::vector<uint32_t> start{0};                // slot -> its text's offset; then text.size()
  std::vector<int64_t> id;                       // slot -> record number, ascending
  std::array<std::vector<uint32_t>, 2> rank;     // [order] slot -> place
  std::array<std::vector<uint32_t>, 2> at_rank;  // [order] place -> slot
  std::array<uint64_t, 256> counts{};            // of each byte in text

  uint32_t slots() const { return uint32_t(id.size()); }
  uint32_t slot_of(int64_t rid) const {
    auto it = std::lower_bound(id.begin(), id.end(), rid);
    return it != id.end() && *it == rid ? uint32_t(it - id.begin()) : Matches::kNone;
  }
  void count_bytes(size_t from, size_t to, int64_t sign) {
    for (size_t i = from; i < to; ++i) counts[uint8_t(text[i])] += uint64_t(sign);
  }
  size_t memory() const {
    size_t n = text.capacity() + start.capacity() * 4 + id.capacity() * 8;
    for (int o = 0; o < 2; ++o) n += (rank[o].capacity() + at_rank[o].capacity()) * 4;
    return n;
  }

  // Takes a slot out: its text, and its place in both orders.
  void erase(uint32_t s) {
    const uint32_t from = start[s], len = start[s + 1] - from;
    count_bytes(from, from + len, -1);
    text.erase(from, len);
    start.erase(start.begin() + s);
    for (size_t j = s; j < start.size(); ++j) start[j] -= len;
    id.erase(id.begin() + s);
    for (int o = 0; o < 2; ++o) {
      const uint32_t r = rank[o][s];
      rank[o].erase(rank[o].begin() + s);
      at_rank[o].erase(at_rank[o].begin() + r);
      for (uint32_t& x : rank[o]) x -= x > r;
      for (uint32_t& x : at_rank[o]) x -= x > s;
    }
  }

  // Makes room for a record's text as slot s (ranks left for place()).
  void insert(uint32_t s, int64_t rid, std::string_view t) {
    const uint32_t at = start[s], len = uint32_t(t.size());
    text.insert(at, t);
    count_bytes(at, at + len, 1);
    start.insert(start.begin() + s, at);
    for (size_t j = s + 1; j < start.size(); ++j) start[j] += len;
    id.insert(id.begin() + s, rid);
    for (int o = 0; o < 2; ++o) {
      for (uint32_t& x : at_rank[o]) x += x >= s;
      rank[o].insert(rank[o].begin() + s, 0);
    }
  }

  // Puts slot s at place r of order o.
  void place(int o, uint32_t s, uint32_t r) {
    for (uint32_t& x : rank[o]) x += x >= r;
    at_rank[o].insert(at_rank[o].begin() + r, s);
    rank[o][s] = r;
  }
};

// A load running in the background.
struct NamesSearch::Load {
  std::unique_ptr<NameRows> rows;
  // How far the load got: the highest record number on file when it began, and the last
  // record read.
  std::atomic<int64_t> last_id{0};
  std::atomic<int64_t> read{0};
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::unique_ptr<SearchImage> image;
  std::string error;
  std::thread thread;

  ~Load() {
    stop = true;
    rows->stop();
    if (thread.joinable()) thread.join();
  }

  void run() {
    std::string why;
    auto img = std::make_unique<SearchImage>();
    if (!read_all(*img, why)) img.reset();
    std::lock_guard<std::mutex> lock(m);
    image = std::move(img);
    error = why;
    done = true;
    cv.notify_all();
  }

  bool read_all(SearchImage& img, std::string& why) {
    int64_t highest = 0;
    if (!rows->highest(highest)) return fail(why);
    last_id = highest;
    std::array<KeyList, 2> keys;
    // Room for the names there are now (fewer than the highest number, after deletes) and a
    // few more; a name's text is about 100 bytes.
    const size_t room = size_t(std::max<int64_t>(highest, 0)) * 17 / 16 + 64;
    img.text.reserve(room * 100);
    img.id.reserve(room);
    img.start.reserve(room + 1);
    NameRec r;
    std::string key;  // each name's key in turn, in one kept string
    int64_t after = INT64_MIN;
    auto add = [&](const NameRow& row) {
      after = row.id;
      img.id.push_back(row.id);
      append_text(row, img.text);
      img.start.push_back(uint32_t(img.text.size()));
      read_key_fields(row, r);
      for (int o = 0; o < 2; ++o) {
        stored_key(r, Order(o), key);
        keys[o].add(key);
      }
    };
    for (size_t got = kLoadChunk; got == kLoadChunk && !stop;) {
      const size_t before = img.id.size();
      if (!rows->read_after(after, kLoadChunk, add)) return fail(why);
      got = img.id.size() - before;
      if (img.text.size() > UINT32_MAX / 2) {
        why = "too many names to search";
        return false;
      }
      read = std::max<int64_t>(after, 0);
    }
    if (stop) return false;
    keep_room(img.text);
    img.count_bytes(0, img.text.size(), 1);
    for (int o = 0; o < 2; ++o) keys[o].rank(img, o);
    return true;
  }

  // A text that outgrew its first guess doubled; keeping the double would cost another
  // hundred megabytes at a million names. A sixteenth to spare takes the edits of a long run.
  static void keep_room(std::string& text) {
    const size_t want = text.size() + text.size() / 16 + 4096;
    if (text.capacity() <= want + want / 8) return;
    std::string kept;
    kept.reserve(want);
    kept.assign(text);
    text.swap(kept);
  }

  bool fail(std::string& why) const {
    why = rows->error();
    return false;
  }

  // Every slot's key in one order, sorted once into the ranks. Sorting by the first 24 key
  // bytes as three numbers settles nearly every comparison without touching the keys: a name
  // key fits whole, and fewer bytes leave every name of a common last name (or of one ZIP)
  // to the comparison of the keys.
  struct KeyList {
    std::string bytes;
    std::vector<uint32_t> end;
    void add(const std::string& k) {
      bytes += k;
      end.push_back(uint32_t(bytes.size()));
    }
    std::string_view key(uint32_t s) const {
      const uint32_t from = s ? end[s - 1] : 0;
      return std::string_view(bytes).substr(from, end[s] - from);
    }
    void rank(SearchImage& img, int o) {
      struct Item {
        std::array<uint64_t, 3> prefix;
        uint32_t slot;
      };
      auto bytes_at = [](std::string_view k, size_t from) {
        uint64_t p = 0;
        for (size_t i = from; i < from + 8; ++i) p = p << 8 | (i < k.size() ? uint8_t(k[i]) : 0);
        return p;
      };
      const uint32_t n = img.slots();
      std::vector<Item> items(n);
      for (uint32_t s = 0; s < n; ++s) {
        const std::string_view k = key(s);
        items[s] = {{bytes_at(k, 0), bytes_at(k, 8), bytes_at(k, 16)}, s};
      }
      std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        for (size_t i = 0; i < 3; ++i)
          if (a.prefix[i] != b.prefix[i]) return a.prefix[i] < b.prefix[i];
        return before(key(a.slot), img.id[a.slot], key(b.slot), img.id[b.slot]);
      });
      img.at_rank[o].resize(n);
      img.rank[o].resize(n);
      for (uint32_t r = 0; r < n; ++r) {
        img.at_rank[o][r] = items[r].slot;
        img.rank[o][items[r].slot] = r;
      }
      std::string().swap(bytes);
    }
  };
};

uint32_t Matches::places() const { return image_ ? image_->slots() : 0; }

uint32_t Matches::first_from(uint32_t p) const {
  const size_t words = bits_.size();
  for (size_t w = p / 64; w < words; ++w) {
    uint64_t b = bits_[w];
    if (w == p / 64) b &= ~uint64_t(0) << (p % 64);
    if (b) return uint32_t(w * 64 + size_t(std::countr_zero(b)));
  }
  return kNone;
}

uint32_t Matches::last_before(uint32_t p) const {
  p = std::min(p, places());
  if (p == 0) return kNone;
  for (size_t w = (p - 1) / 64 + 1; w-- > 0;) {
    uint64_t b = bits_[w];
    if (w == (p - 1) / 64 && (p % 64) != 0) b &= (uint64_t(1) << (p % 64)) - 1;
    if (b) return uint32_t(w * 64 + 63 - size_t(std::countl_zero(b)));
  }
  return kNone;
}

int64_t Matches::id_at(uint32_t p) const { return image_->id[image_->at_rank[int(order_)][p]]; }

uint32_t Matches::place_of(int64_t rid) const {
  const uint32_t s = image_ ? image_->slot_of(rid) : kNone;
  return s == kNone ? kNone : image_->rank[int(order_)][s];
}

NamesSearch::NamesSearch(NamesStore& store) : store_(store) {
  store_.set_observer([this](int64_t id) { written(id); });
}

NamesSearch::~NamesSearch() { store_.set_observer(nullptr); }

void NamesSearch::written(int64_t id) {
  if (overflowed_ || (!image_ && !load_)) return;
  // 0: another program wrote, nobody knows which records; everything is read afresh.
  if (id == 0 || written_.size() == kRereadLimit) {
    overflowed_ = true;
    written_.clear();
    return;
  }
  written_.push_back(id);
}

void NamesSearch::start_loading() {
  if (load_ || (image_ && !overflowed_)) return;
  image_.reset();
  written_.clear();
  overflowed_ = false;
  error_.clear();
  load_ = std::make_unique<Load>();
  load_->rows = store_.all_names();
  load_->thread = std::thread([l = load_.get()] { l->run(); });
}

int NamesSearch::wait(int ms) {
  if (!load_) return 100;
  std::unique_lock<std::mutex> lock(load_->m);
  load_->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return load_->done; });
  if (load_->done) return 100;
  if (load_->last_id <= 0) return 0;
  return int(std::min<int64_t>(99, load_->read * 100 / load_->last_id));
}

bool NamesSearch::ready() {
  if (load_) {
    {
      std::lock_guard<std::mutex> lock(load_->m);
      if (!load_->done) return false;
      image_ = std::move(load_->image);
      error_ = load_->error;
    }
    load_.reset();
    if (!image_) return false;
  }
  if (!image_ || overflowed_) {
    start_loading();
    return false;
  }
  return catch_up();
}

bool NamesSearch::catch_up() {
  if (written_.empty()) return true;
  std::vector<int64_t> ids;
  ids.swap(written_);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (reread(ids)) return true;
  image_.reset();  // read everything afresh at the next ready()
  return false;
}

// Takes the records out and puts back, where each now belongs, those still on file. Records
// not written since the image was read stand as they are on file, so their keys can be read
// from the file for the comparisons.
bool NamesSearch::reread(const std::vector<int64_t>& ids) {
  std::unique_ptr<NameRows> rows = store_.all_names();
  if (!rows->begin()) {
    error_ = rows->error();
    return false;
  }
  const bool ok = put_back(*rows, ids);
  if (!ok) error_ = rows->error();
  rows->end();
  return ok;
}

bool NamesSearch::put_back(NameRows& rows, const std::vector<int64_t>& ids) {
  SearchImage& img = *image_;
  // The record with that number: whether it is on file, its key fields, and its text (into
  // text, when given).
  bool found = false;
  auto read = [&](int64_t rid, NameRec& r, std::string* text) {
    found = false;
    return rows.read(rid, [&](const NameRow& row) {
      found = true;
      read_key_fields(row, r);
      if (text) append_text(row, *text);
    });
  };
  for (int64_t rid : ids)
    if (uint32_t s = img.slot_of(rid); s != Matches::kNone) img.erase(s);
  NameRec r, other;
  for (int64_t rid : ids) {
    std::string t;
    if (!read(rid, r, &t)) return false;
    if (!found) continue;  // deleted
    const uint32_t s = uint32_t(std::lower_bound(img.id.begin(), img.id.end(), rid) - img.id.begin());
    img.insert(s, rid, t);
    for (int o = 0; o < 2; ++o) {
      const std::string k = key_of(r, Order(o));
      // The first place whose record sorts after this one.
      uint32_t lo = 0, hi = uint32_t(img.at_rank[o].size());
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int64_t mid_id = img.id[img.at_rank[o][mid]];
        if (!read(mid_id, other, nullptr) || !found) return false;
        if (before(key_of(other, Order(o)), mid_id, k, rid)) lo = mid + 1;
        else hi = mid;
      }
      img.place(o, s, lo);
    }
  }
  return true;
}

Matches NamesSearch::find(std::string_view query, Order o) {
  Matches m;
  if (!image_) return m;
  const SearchImage& img = *image_;
  m.image_ = &img;
  m.order_ = o;
  m.bits_.assign((img.slots() + 63) / 64, 0);
  std::vector<WordFinder> words;
  for (std::string& w : query_words(query)) words.emplace_back(std::move(w), img.counts);
  if (words.empty()) return m;
  // The rarest word leads; the others are looked for only in the names it is found in.
  std::sort(words.begin(), words.end(),
            [](const WordFinder& a, const WordFinder& b) { return a.rarity() < b.rarity(); });
  const char* const text = img.text.data();
  const uint32_t n = img.slots();
  const std::vector<uint32_t>& rank = img.rank[int(o)];
  uint32_t s = 0;
  while (s < n) {
    const char* hit = words[0].find(text + img.start[s], text + img.start[n]);
    if (!hit) break;
    const uint32_t off = uint32_t(hit - text);
    while (img.start[s + 1] <= off) ++s;  // the hits come in order: step on to the name holding it
    const char *from = text + img.start[s], *to = text + img.start[s + 1];
    bool all = true;
    for (size_t i = 1; i < words.size() && all; ++i) all = words[i].find(from, to) != nullptr;
    if (all) {
      m.bits_[rank[s] / 64] |= uint64_t(1) << (rank[s] % 64);
      ++m.count_;
    }
    ++s;
  }
  return m;
}

size_t NamesSearch::memory() const { return image_ ? image_->memory() : 0; }

}  // namespace q
