// Names the print-job tests share.
#pragma once
#include <string>

#include "data/records.h"

namespace q::test {

// A person with one address line: a short block, moved down a line.
inline NameRec adams() {
  NameRec n;
  n.NAM_TITLE = "Mr.";
  n.NAM_FRST = "John";
  n.NAM_LAST = "Adams";
  n.NAM_ADDR1 = "12 Main St";
  n.NAM_CITY = "Boston";
  n.NAM_ST = "MA";
  n.NAM_ZIP = "02134";
  n.NAM_CATS = "F";
  n.normalise();
  return n;
}

// A business with three address lines.
inline NameRec acme() {
  NameRec n;
  n.NAM_LAST = "Acme Hardware";
  n.NAM_ADDR1 = "PO Box 9";
  n.NAM_ADDR2 = "Suite 5";
  n.NAM_ADDR3 = "Dock 2";
  n.NAM_CITY = "Denver";
  n.NAM_ST = "CO";
  n.NAM_ZIP = "80202";
  n.normalise();
  return n;
}

// Every name and address field at its full width.
inline NameRec full_width_name() {
  NameRec n;
  n.NAM_TITLE = std::string(12, 'T');
  n.NAM_FRST = std::string(20, 'F');
  n.NAM_LAST = std::string(33, 'L');
  n.NAM_ADDR1 = std::string(33, '1');
  n.NAM_ADDR2 = std::string(33, '2');
  n.NAM_ADDR3 = std::string(33, '3');
  n.NAM_CITY = std::string(18, 'C');
  n.NAM_ST = "ST";
  n.NAM_ZIP = std::string(10, 'Z');
  return n;
}

}  // namespace q::test
