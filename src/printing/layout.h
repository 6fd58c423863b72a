// What every printed layout shares in building its lines: reports, labels, envelopes and
// cards.
#pragma once
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/text.h"

namespace q {

struct NameRec;
struct Now;

// Today as report headers print it, 11 characters: "OCT 31,1990".
std::string long_date(const Now& now);

// A page number or a count right-aligned in its places; one too big for them prints whole
// rather than cut.
std::string right_number(int n, size_t places);
// Writes a field into a printed line at a column counted from 0. A line starts at its full
// width, so fields never need to grow it; only a page number too big for its places runs on.
void put(std::string& line, size_t column, std::string_view field);
// Label and field, both only when the field is not blank ("Hm:" and the home phone).
void put_labelled(std::string& line, size_t label_column, std::string_view label,
                  size_t field_column, std::string_view field);
// The notes NAM_CMTS cut into pieces of `width` characters, each piece that is not blank in
// its order: halves of 64 (the two lines they were typed as) on the reports, pieces of 32 on
// the large rolodex cards and the address book pages.
std::vector<std::string> note_pieces(const NameRec& n, size_t width);
// The same pieces of `notes`, each handed to take() as it is cut: nothing is copied.
template <class Take>
void each_note_piece(std::string_view notes, size_t width, Take take) {
  for (size_t at = 0; at < notes.size(); at += width) {
    const std::string_view piece = notes.substr(at, width);
    if (!blank(piece)) take(piece);
  }
}
// Lines made again and again (a book entry, a book page): clear() keeps every string's room,
// so that once the lines have grown, making them allocates nothing.
class KeptLines {
 public:
  void clear() { size_ = 0; }
  // A new last line holding `text`.
  std::string& push_back(std::string_view text) {
    if (size_ == lines_.size()) lines_.emplace_back();
    return lines_[size_++].assign(text);
  }
  void truncate(size_t n) { size_ = std::min(size_, n); }
  size_t size() const { return size_; }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  std::string* begin() { return lines_.data(); }
  std::string* end() { return lines_.data() + size_; }
  const std::string* begin() const { return lines_.data(); }
  const std::string* end() const { return lines_.data() + size_; }
  std::span<const std::string> lines() const { return {lines_.data(), size_}; }

 private:
  std::vector<std::string> lines_;
  size_t size_ = 0;
};

// Lines 1 to 5 of an address block (MEM_LINE), one under another from line `first` of
// `lines`, at `column`.
void put_address(std::vector<std::string>& lines, size_t first, size_t column,
                 const std::vector<std::string>& address);

}  // namespace q
