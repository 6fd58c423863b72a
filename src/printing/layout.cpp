#include "printing/layout.h"

#include <cstdio>

#include "data/records.h"
#include "data/text.h"
#include "platform/clock.h"

namespace q {

std::string long_date(const Now& now) {
  static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %02d,%04d", months[now.month - 1], now.day, now.year);
  return buf;
}

std::string right_number(int n, size_t places) {
  const std::string digits = std::to_string(n);
  return digits.size() >= places ? digits : right(digits, places);
}

void put(std::string& line, size_t column, std::string_view field) {
  if (line.size() < column + field.size()) line.resize(column + field.size(), ' ');
  line.replace(column, field.size(), field);
}

void put_labelled(std::string& line, size_t label_column, std::string_view label,
                  size_t field_column, std::string_view field) {
  if (blank(field)) return;
  put(line, label_column, label);
  put(line, field_column, field);
}

std::vector<std::string> note_pieces(const NameRec& n, size_t width) {
  std::vector<std::string> pieces;
  each_note_piece(n.NAM_CMTS, width, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

void put_address(std::vector<std::string>& lines, size_t first, size_t column,
                 const std::vector<std::string>& address) {
  for (size_t i = 0; i < 5; ++i) put(lines[first + i], column, address[i]);
}

}  // namespace q
