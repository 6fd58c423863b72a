// MERGE.FIL: five address-block lines per name, and the salutation when setup asks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/text.h"
#include "exchange/exchange.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Binary mode keeps each CR LF as it is on disk. A file that can't be opened gives an empty
// string.
std::string bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

NameRec short_address() {
  NameRec n = test::name("Smith", "John");
  n.NAM_TITLE = pad("Mr.", 12);
  n.NAM_ADDR1 = pad("12 Elm St", 33);
  n.NAM_CITY = pad("Springfield", 18);
  n.NAM_ST = "IL";
  n.NAM_ZIP = pad("62701", 10);
  return n;
}

NameRec long_title_and_name() {
  NameRec n = test::name("Abcdefghijklmnopqrstuvwxyz0123456");  // 33 characters
  n.NAM_TITLE = pad("Professor", 12);
  n.NAM_ADDR1 = pad("1 First", 33);
  n.NAM_ADDR2 = pad("2 Second", 33);
  n.NAM_ADDR3 = pad("3 Third", 33);
  n.NAM_CITY = pad("Town", 18);
  return n;
}

TEST(MailMerge, AddressBlocksWithAndWithoutSalutation) {
  struct Case {
    const char* what;
    NameRec name;
    const char* salutation;  // SET_MMSALN
    std::string file;
  };
  // Five lines, each ended by CR LF. Only three have text, so one empty line comes before them and
  // one after.
  const std::string short_block =
      "\r\nMr. John Smith\r\n12 Elm St\r\nSpringfield, IL  62701\r\n\r\n";
  // "Professor " takes 10 of the 33 places, which leaves room for 23 letters of the last name.
  // With state and ZIP blank, the city line ends at its comma.
  const std::string full_block =
      "Professor Abcdefghijklmnopqrstuvw\r\n1 First\r\n2 Second\r\n3 Third\r\nTown,"
      "\r\n";
  const Case cases[] = {
      {"a short block begins with an empty line", short_address(), "N", short_block},
      {"the salutation makes a sixth line", short_address(), "Y", short_block + "Mr. Smith:\r\n"},
      {"a full block; the salutation cut to 33", long_title_and_name(), "Y",
       full_block + "Professor Abcdefghijklmnopqrstuvw\r\n"},
  };
  for (const Case& c : cases) {
    SetupRec set = default_setup();
    set.SET_MMSALN = c.salutation;
    Rig r(set);
    r.add_name(c.name);
    MAIL_MRG(*r.s);
    EXPECT_EQ(clip(r.s->MEM_STATUS), "MERGE.FIL created") << c.what;
    EXPECT_EQ(bytes_of(r.dir.path() / "MERGE.FIL"), c.file) << c.what;
  }
}

// Zed (AF) and Bee (F) are in category F, Yew (A) is not. Bee comes first although added last. A
// bare name still fills five lines: one empty, the name, three empty.
TEST(MailMerge, OnlyTheCurrentCategoryInNameOrder) {
  SetupRec set = default_setup();
  set.SET_CAT = "F";
  Rig r(set);
  NameRec z = test::name("Zed");
  z.NAM_CATS = pad("AF", 8);
  NameRec y = test::name("Yew");
  y.NAM_CATS = pad("A", 8);
  NameRec b = test::name("Bee");
  b.NAM_CATS = pad("F", 8);
  for (const NameRec& n : {z, y, b}) r.add_name(n);
  MAIL_MRG(*r.s);
  EXPECT_EQ(bytes_of(r.dir.path() / "MERGE.FIL"), "\r\nBee\r\n\r\n\r\n\r\n\r\nZed\r\n\r\n\r\n\r\n");
}

TEST(MailMerge, AFullDiskIsReportedNotCreated) {
  Rig r;
  r.add_name(short_address());
  // On Linux /dev/full opens normally but fails each write with "no space left", so the link makes
  // the merge run out of disk after a successful open.
  fs::create_symlink("/dev/full", r.dir.path() / "MERGE.FIL");
  MAIL_MRG(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "MERGE.FIL disk full");
  EXPECT_EQ(r.scr.beeps(), 1);
  // symlink_status looks at the link itself and not at the device behind it, so this checks that
  // the directory entry is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(r.dir.path() / "MERGE.FIL")));
}

}  // namespace
}  // namespace q
