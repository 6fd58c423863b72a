// The three record layouts: names (NAMES.DAT), categories (CATS.DAT) and the
// 325-byte setup record (SETUP.DAT). Text fields always hold exactly their width.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace q {

struct NameRec {
  std::string NAM_TITLE = std::string(12, ' ');
  std::string NAM_FRST = std::string(20, ' ');
  std::string NAM_LAST = std::string(33, ' ');
  std::string NAM_ADDR1 = std::string(33, ' ');
  std::string NAM_ADDR2 = std::string(33, ' ');
  std::string NAM_ADDR3 = std::string(33, ' ');
  std::string NAM_CITY = std::string(18, ' ');
  std::string NAM_ST = std::string(2, ' ');
  std::string NAM_ZIP = std::string(10, ' ');
  std::string NAM_HMPH = std::string(15, ' ');
  std::string NAM_WKPH = std::string(15, ' ');
  std::string NAM_EXT = std::string(4, ' ');
  std::string NAM_SALN = std::string(20, ' ');
  std::string NAM_CATS = std::string(8, ' ');
  int32_t NAM_UPDT = 0;
  std::string NAM_CMTS = std::string(128, ' ');

  // Views of the leading bytes that the keys use.
  std::string NAM_FRST5() const { return NAM_FRST.substr(0, 5); }
  std::string NAM_LAST17() const { return NAM_LAST.substr(0, 17); }

  // Blank every text field, zero the date.
  void clear() { *this = NameRec{}; }
  // Re-pad every text field to its width (after assigning free text).
  void normalise();
  bool operator==(const NameRec&) const = default;
};

// Key order: the 17 + 5 leading characters of last and first name, letters as capitals.
std::string name_key(const NameRec& r);
// ZIP order: blank ZIPs first, then the ZIP, then the name key.
std::string zip_key(const NameRec& r);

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

// The exact 325-byte image of SETUP.DAT and back.
std::string setup_to_bytes(const SetupRec& s);
SetupRec setup_from_bytes(std::string_view bytes);  // needs kSetupSize bytes
// Values that pass every check of the setup screens (for new data files).
SetupRec default_setup();

}  // namespace q
