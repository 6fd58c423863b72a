// The name record's widths and keys, and the setup record to and from its 325 bytes.
#include "data/records.h"

#include <algorithm>
#include <stdexcept>

#include "data/text.h"

namespace q {

void NameRec::normalise() {
  for (const NameField& f : kNameFields)
    if (f.text) this->*f.text = pad(this->*f.text, f.width);
}

namespace {

struct Writer {
  std::string out;
  void text(const std::string& s, size_t w) {  // bytes: the file's text is code page 437
    out.append(s, 0, w);
    out.append(w - std::min(s.size(), w), ' ');
  }
  void byte(uint8_t b) { out += char(b); }
  void i16(int16_t v) {
    out += char(uint16_t(v) & 0xff);
    out += char(uint16_t(v) >> 8);
  }
};

struct Reader {
  std::string_view in;
  size_t at = 0;
  std::string text(size_t w) {
    std::string r(in.substr(at, w));
    at += w;
    return r;
  }
  uint8_t byte() { return uint8_t(in[at++]); }
  int16_t i16() {
    uint16_t v = uint8_t(in[at]) | (uint16_t(uint8_t(in[at + 1])) << 8);
    at += 2;
    return int16_t(v);
  }
};

// One list of the layout, walked by both directions so they cannot drift apart.
template <class Io, class Rec>
void walk(Io& io, Rec& s) {
  io(s.SET_CAT, 1);
  io(s.SET_TITL, 30);
  io(s.SET_MMSALN, 1);
  io(s.SET_SALN, 20);
  io(s.SET_SALNALL, 1);
  io(s.SET_SEQ);
  io(s.SET_LABL);
  io(s.SET_MARG);
  io(s.SET_HGHT);
  io(s.SET_PRTYPE);
  io(s.SET_PORT);
  io(s.SET_SPEED);
  io(s.SET_TONE, 1);
  io(s.SET_PRIOR, 1);
  for (auto& b : s.reserved) io(b);
  io(s.SET_BKLMARG);
  io(s.SET_BKPMARG);
  io(s.SET_BKCOMP, 1);
  io(s.SET_BKBACK, 1);
  io(s.SET_BKBIND, 1);
  io(s.SET_BKNEWPG, 1);
  io(s.SET_BKLPI);
  io(s.SET_BKLINES);
  io(s.SET_BKPHONE, 1);
  io(s.SET_BKADDR, 1);
  io(s.SET_BKNOTES, 1);
  io(s.SET_VIEW);
  io(s.SET_TXWD);
  io(s.SET_DVNM, 20);
  io(s.SET_RTAD, 1);
  io(s.SET_RTIND);
  for (auto& l : s.SET_RTLINE) io(l, 33);
  io(s.SET_CODE8LPI, 20);
  io(s.SET_CODECOMP, 20);
}

struct Out {
  Writer w;
  void operator()(const std::string& s, size_t n) { w.text(s, n); }
  void operator()(const uint8_t& b) { w.byte(b); }
  void operator()(const int16_t& v) { w.i16(v); }
};

struct In {
  Reader r;
  void operator()(std::string& s, size_t n) { s = r.text(n); }
  void operator()(uint8_t& b) { b = r.byte(); }
  void operator()(int16_t& v) { v = r.i16(); }
};

struct EachText {
  const std::function<void(std::string&)>& fn;
  void operator()(std::string& s, size_t) { fn(s); }
  void operator()(uint8_t&) {}
  void operator()(int16_t&) {}
};

}  // namespace

void each_setup_text(SetupRec& s, const std::function<void(std::string&)>& fn) {
  EachText e{fn};
  walk(e, s);
}

std::string setup_to_bytes(const SetupRec& s) {
  Out o;
  walk(o, s);
  return o.w.out;
}

SetupRec setup_from_bytes(std::string_view bytes) {
  if (bytes.size() < kSetupSize) throw std::invalid_argument("setup record shorter than 325 bytes");
  In i{Reader{bytes}};
  SetupRec s;
  walk(i, s);
  return s;
}

SetupRec default_setup() {
  SetupRec s;
  s.SET_MMSALN = "N";
  s.SET_SALNALL = "N";
  s.SET_SEQ = 1;
  s.SET_LABL = 2;
  s.SET_MARG = 40;
  s.SET_HGHT = 24;
  s.SET_PRTYPE = 3;
  s.SET_PORT = 1;
  s.SET_SPEED = 0;
  s.SET_TONE = "T";
  s.SET_PRIOR = "N";
  s.SET_BKLMARG = 5;
  s.SET_BKPMARG = 3;
  s.SET_BKCOMP = "N";
  s.SET_BKBACK = "N";
  s.SET_BKBIND = "L";
  s.SET_BKNEWPG = "N";
  s.SET_BKLPI = 6;
  s.SET_BKLINES = 42;
  s.SET_BKPHONE = "Y";
  s.SET_BKADDR = "Y";
  s.SET_BKNOTES = "N";
  s.SET_VIEW = 1;
  s.SET_TXWD = 40;
  s.SET_DVNM = pad("PRINTER.TXT", 20);
  s.SET_RTAD = "N";
  s.SET_RTIND = 0;
  return s;
}

}  // namespace q
