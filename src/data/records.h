// The three record layouts: names (NAMES.DAT), categories (CATS.DAT) and the
// 325-byte setup record (SETUP.DAT). Text fields hold UTF-8 of exactly their width in columns.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/unicode.h"

namespace q {

struct NameRec {
  NameRec();  // every text field blank at its width, the date 0

  std::string NAM_TITLE;
  std::string NAM_FRST;
  std::string NAM_LAST;
  std::string NAM_ADDR1;
  std::string NAM_ADDR2;
  std::string NAM_ADDR3;
  std::string NAM_CITY;
  std::string NAM_ST;
  std::string NAM_ZIP;
  std::string NAM_HMPH;
  std::string NAM_WKPH;
  std::string NAM_EXT;
  std::string NAM_SALN;
  std::string NAM_CATS;
  int32_t NAM_UPDT = 0;
  std::string NAM_CMTS;

  // The leading characters that the keys use.
  std::string NAM_FRST5() const { return NAM_FRST.substr(0, bytes_of_chars(NAM_FRST, 5)); }
  std::string NAM_LAST17() const { return NAM_LAST.substr(0, bytes_of_chars(NAM_LAST, 17)); }

  // Blank every text field, zero the date.
  void clear() { *this = NameRec{}; }
  // Re-pad every text field to its width (after assigning free text).
  void normalise();
  bool operator==(const NameRec&) const = default;
};

// One field of the name record: its name, which is also its column in NAMES.DAT, and where
// it lives in the record. Every field but the date is text of a fixed width.
struct NameField {
  const char* name;
  std::string NameRec::*text;  // null for the date
  size_t width;                // columns; the date is a long of 4 bytes
  int32_t NameRec::*date = nullptr;
};

// The name record's layout, in stored order: the one list that the record, the names file
// and the exchange files all walk.
inline constexpr std::array<NameField, 16> kNameFields{{
    {"NAM_TITLE", &NameRec::NAM_TITLE, 12},
    {"NAM_FRST", &NameRec::NAM_FRST, 20},
    {"NAM_LAST", &NameRec::NAM_LAST, 33},
    {"NAM_ADDR1", &NameRec::NAM_ADDR1, 33},
    {"NAM_ADDR2", &NameRec::NAM_ADDR2, 33},
    {"NAM_ADDR3", &NameRec::NAM_ADDR3, 33},
    {"NAM_CITY", &NameRec::NAM_CITY, 18},
    {"NAM_ST", &NameRec::NAM_ST, 2},
    {"NAM_ZIP", &NameRec::NAM_ZIP, 10},
    {"NAM_HMPH", &NameRec::NAM_HMPH, 15},
    {"NAM_WKPH", &NameRec::NAM_WKPH, 15},
    {"NAM_EXT", &NameRec::NAM_EXT, 4},
    {"NAM_SALN", &NameRec::NAM_SALN, 20},
    {"NAM_CATS", &NameRec::NAM_CATS, 8},
    {"NAM_UPDT", nullptr, 4, &NameRec::NAM_UPDT},
    {"NAM_CMTS", &NameRec::NAM_CMTS, 128},
}};

// The width of a text field of the name record.
consteval size_t name_width(std::string NameRec::*text) {
  for (const NameField& f : kNameFields)
    if (f.text == text) return f.width;
  throw "not a text field of the name record";
}

// A name record is 388 bytes, field by field; the table must add up to it.
constexpr size_t kNameRecordSize = 388;
static_assert([] {
  size_t total = 0;
  for (const NameField& f : kNameFields) total += f.width;
  return total;
}() == kNameRecordSize);

inline NameRec::NameRec() {
  for (const NameField& f : kNameFields)
    if (f.text) (this->*f.text).assign(f.width, ' ');
}

struct CatRec {
  std::string CAT_CODE = " ";
  std::string CAT_DESC = std::string(30, ' ');
  bool operator==(const CatRec&) const = default;
};

constexpr size_t kSetupSize = 325;

struct SetupRec {
  std::string SET_CAT = " ";
  std::string SET_TITL = std::string(30, ' ');
  std::string SET_MMSALN = " ";
  std::string SET_SALN = std::string(20, ' ');
  std::string SET_SALNALL = " ";
  uint8_t SET_SEQ = 0;
  uint8_t SET_LABL = 0;
  uint8_t SET_MARG = 0;
  uint8_t SET_HGHT = 0;
  uint8_t SET_PRTYPE = 0;
  int16_t SET_PORT = 0;
  int16_t SET_SPEED = 0;
  std::string SET_TONE = " ";
  std::string SET_PRIOR = " ";
  std::array<uint8_t, 21> reserved{};  // written back as read
  uint8_t SET_BKLMARG = 0;
  uint8_t SET_BKPMARG = 0;
  std::string SET_BKCOMP = " ";
  std::string SET_BKBACK = " ";
  std::string SET_BKBIND = " ";
  std::string SET_BKNEWPG = " ";
  uint8_t SET_BKLPI = 0;
  uint8_t SET_BKLINES = 0;
  std::string SET_BKPHONE = " ";
  std::string SET_BKADDR = " ";
  std::string SET_BKNOTES = " ";
  uint8_t SET_VIEW = 0;
  uint8_t SET_TXWD = 0;
  std::string SET_DVNM = std::string(20, ' ');
  std::string SET_RTAD = " ";
  uint8_t SET_RTIND = 0;
  std::array<std::string, 5> SET_RTLINE{std::string(33, ' '), std::string(33, ' '),
                                        std::string(33, ' '), std::string(33, ' '),
                                        std::string(33, ' ')};
  std::string SET_CODE8LPI = std::string(20, ' ');
  std::string SET_CODECOMP = std::string(20, ' ');

  bool operator==(const SetupRec&) const = default;
};

// The exact 325-byte image of SETUP.DAT and back, each text field as its bytes. The file holds
// code page 437, the record UTF-8: its reader and writer turn the text fields over.
std::string setup_to_bytes(const SetupRec& s);
SetupRec setup_from_bytes(std::string_view bytes);  // needs kSetupSize bytes
// Calls fn on every text field of the record.
void each_setup_text(SetupRec& s, const std::function<void(std::string&)>& fn);
// Values that pass every check of the setup screens (for new data files).
SetupRec default_setup();

}  // namespace q
