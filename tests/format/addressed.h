// A name with an address, given by its fields' texts: what the address tests compose.
#pragma once
#include "data/records.h"
#include "data/text.h"

namespace q::test {

struct Addr {
  const char *title = "", *first = "", *last = "", *a1 = "", *a2 = "", *a3 = "", *city = "",
             *st = "", *zip = "";
};

inline NameRec record(const Addr& a) {
  NameRec n;
  n.NAM_TITLE = pad(a.title, 12);
  n.NAM_FRST = pad(a.first, 20);
  n.NAM_LAST = pad(a.last, 33);
  n.NAM_ADDR1 = pad(a.a1, 33);
  n.NAM_ADDR2 = pad(a.a2, 33);
  n.NAM_ADDR3 = pad(a.a3, 33);
  n.NAM_CITY = pad(a.city, 18);
  n.NAM_ST = pad(a.st, 2);
  n.NAM_ZIP = pad(a.zip, 10);
  return n;
}

}  // namespace q::test
