/*
 * Works out the book's sheet and printer widths from setup, both depending on the compressed
 * setting.
 */
#include "format/book_line.h"

#include "data/records.h"

namespace q {

bool book_compressed(const SetupRec& set) { return set.SET_BKCOMP != "N"; }

int book_line_columns(const SetupRec& set) {
  const int gutter = book_compressed(set) ? 5 : 2;
  // With zero margins and SET_TXWD 33, this gives 3 + 66 + 20 = 89 compressed, 77 otherwise.
  return set.SET_BKLMARG + 3 + 2 * set.SET_BKPMARG + 2 * set.SET_TXWD + 4 * gutter;
}

int book_print_columns(const SetupRec& set) { return book_compressed(set) ? 132 : 80; }

}  // namespace q
