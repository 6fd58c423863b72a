// The control bytes the print jobs send: line and page movement, and the Epson and PCL
// codes that start with Esc.
#pragma once
#include <string>
#include <string_view>

namespace q {

constexpr char kLf = 10;   // line feed
constexpr char kFf = 12;   // form feed
constexpr char kCr = 13;   // carriage return
constexpr char kSi = 15;   // compressed print on (Epson)
constexpr char kDc2 = 18;  // compressed print off (Epson)
constexpr char kEsc = 27;

// An Esc sequence: Esc followed by the rest ("&l1O" gives Esc & l 1 O).
inline std::string esc(std::string_view rest) { return kEsc + std::string(rest); }

}  // namespace q
