// The machinery every print job shares: framing, control strings, the paged list report,
// the Esc check, the selection of names, the control codes by printer type, and the
// device faults.
#include "printing/print_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/session.h"
#include "data/text.h"
#include "store/selection.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;
using Lines = std::vector<std::string>;

using test::read_file;

// Devices that keep what they are sent and fail when told to.
struct FakeDevices : PrintDevices {
  std::string out;
  std::vector<std::string> opened;
  std::vector<DeviceKind> unopenable;
  int open_faults = 0;    // opens that fail
  int write_faults = 0;   // writes that stop half-way
  int finish_faults = 0;  // finishes that fail
  int finishes = 0;
  int writes = 0;

  struct Device : PrintDevice {
    explicit Device(FakeDevices& d) : d(d) {}
    size_t write(std::string_view bytes, std::string& error) override {
      ++d.writes;
      size_t n = bytes.size();
      if (d.write_faults > 0) {
        --d.write_faults;
        n /= 2;
        error = "Printer out of paper";
      }
      d.out += bytes.substr(0, n);
      return n;
    }
    bool finish(std::string& error) override {
      ++d.finishes;
      if (d.finish_faults == 0) return true;
      --d.finish_faults;
      error = "Printer off-line";
      return false;
    }
    FakeDevices& d;
  };

  std::unique_ptr<PrintDevice> open(const PrintTarget& t, std::string& error) override {
    bool refused = std::find(unopenable.begin(), unopenable.end(), t.kind) != unopenable.end();
    if (refused || open_faults > 0) {
      if (!refused) --open_faults;
      error = t.name + ": not found";
      return nullptr;
    }
    opened.push_back(t.name);
    return std::make_unique<Device>(*this);
  }
};

bool on_screen(const Rig& r, const std::string& text) {
  return r.dump().find(text) != std::string::npos;
}

TEST(PrintJob, BlocksAndControlStringsReachAFileByteForByte) {
  struct Case {
    const char* what;
    Framing framing;
    std::function<void(PrintJob&)> print;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"list lines", Framing::List, [](PrintJob& j) { j.block({"AB ", "C"}); },
       "AB \n\rC\n\r\r"},
      {"list empty lines", Framing::List, [](PrintJob& j) { j.block({"A", "", "B", ""}); },
       "A\n\n\rB\n\n\r\r"},
      {"a block of no lines", Framing::List, [](PrintJob& j) { j.block(std::vector<std::string>{}); }, "\r"},
      // Wherever it stands in a line, a byte below 32 prints as a blank; 32 and up print.
      {"control bytes in a line", Framing::List,
       [](PrintJob& j) { j.block({"\x01" "BCDEFG" "\x1f" "\x80\xff" " XYZ" "\x1b" "0123456789" "\x0c"}); },
       " BCDEFG " "\x80\xff" " XYZ " "0123456789 \n\r\r"},
      {"label lines", Framing::Label, [](PrintJob& j) { j.block({"AB", "", "C"}); },
       "\n\rAB\r\n\r\r\n\rC\r"},
      {"control string", Framing::Label, [](PrintJob& j) { j.control("\x1b&l1O"); },
       "\x1b&l1O      \r"},
      {"form feed", Framing::Label, [](PrintJob& j) { j.form_feed(); }, "\x0c\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.s->set.SET_DVNM = pad("JOB.PRN", 20);
    PrintJob job(*r.s, c.framing, 11);
    c.print(job);
    job.close();
    EXPECT_EQ(read_file(r.dir.path() / "JOB.PRN"), c.bytes);
    EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to JOB.PRN", 30));
  }
}

// The line is checked a word or four at a time: a control byte in any place of a line of any
// length, the ragged end of one included, prints as a blank, and only that byte.
TEST(PrintJob, AControlByteAnywhereInALineOfAnyLengthPrintsAsABlank) {
  Rig r;
  r.s->set.SET_DVNM = pad("JOB.PRN", 20);
  std::string expected;
  {
    PrintJob job(*r.s, Framing::Label, 11);
    for (size_t n = 1; n <= 70; ++n)
      for (size_t at = 0; at < n; ++at) {
        std::string line(n, 'A');
        line[at] = char(at % 32);
        job.block({line});
        line[at] = ' ';
        expected += "\n\r" + line + "\r";
      }
    job.close();
  }
  EXPECT_EQ(read_file(r.dir.path() / "JOB.PRN"), expected);
}

// A page of 3 body lines under a 2-line header: blocks are kept whole, the page is filled
// with line feeds and ends with the footer LF CR FF CR CR.
TEST(PrintJob, PagedReportBreaksPagesBetweenBlocks) {
  Rig r;
  FakeDevices dev;
  std::vector<std::pair<int, int>> seen;  // MEM_PAGENO, MEM_LINENO after each block
  auto header = [&] { return Lines{"H" + std::to_string(r.s->MEM_PAGENO), ""}; };
  r.s->MEM_PAGENO = 7;
  r.s->print = &dev;
  PrintJob job(*r.s, PageFormat{3, header});
  const std::string footer = "\n\r\x0c\r\r";
  std::string expected = "H1\n\n\r\r";
  for (const Lines& block : {Lines{"a"}, Lines{"b", "c"}, Lines{"d"}, Lines{"e", "f", "g", "h"}}) {
    job.block(block);
    seen.push_back({r.s->MEM_PAGENO, r.s->MEM_LINENO});
  }
  job.close();
  expected += "a\n\r\r" "b\n\rc\n\r\r";
  expected += "\r" + footer + "H2\n\n\r\r" "d\n\r\r";
  expected += "\r\n\n" + footer + "H3\n\n\r\r" "e\n\rf\n\rg\n\rh\n\r\r";  // too tall for any page
  expected += "\r" + footer;
  EXPECT_EQ(dev.out, expected);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 4}, {1, 6}, {2, 4}, {3, 7}}));
}

TEST(PrintJob, AReportOfNoNamesStillPrintsOnePage) {
  Rig r;
  FakeDevices dev;
  r.s->print = &dev;
  PrintJob job(*r.s, PageFormat{4, [] { return Lines{"TITLE"}; }});
  EXPECT_EQ(r.s->MEM_PAGENO, 1);
  EXPECT_EQ(r.s->MEM_LINENO, 2);
  job.close();
  EXPECT_EQ(dev.out, "TITLE\n\r\r" "\r\n\n\n\n" "\n\r\x0c\r\r");
  EXPECT_EQ(dev.finishes, 1);
}

// Before each name: Esc asks "Quit this? Y/N"; any other waiting key is swallowed.
TEST(PrintJob, EscCheckBeforeEachName) {
  for (const char* answer : {"Y", "N"}) {
    SCOPED_TRACE(answer);
    Rig r;
    for (const char* last : {"Adams", "Baker", "Clark"}) r.add_name(test::name(last));
    FakeDevices dev;
    r.kb.ahead(chr('x')).ahead(K::Esc)
        .check([&] { EXPECT_TRUE(on_screen(r, "Quit this? Y/N")); })
        .type(answer);
    r.s->print = &dev;
    PrintJob job(*r.s, PageFormat{5, [] { return Lines{"HEAD"}; }});
    Selection names(*r.s, Order::Name);
    while (names.next() && !job.stopped()) job.block({clip(r.s->nam.NAM_LAST)});
    job.close();
    const std::string footer = "\n\r\x0c\r\r";
    if (std::string(answer) == "Y")
      EXPECT_EQ(dev.out, "HEAD\n\r\r" "Adams\n\r\r" "\r\n\n\n\n" + footer);
    else
      EXPECT_EQ(dev.out, "HEAD\n\r\r" "Adams\n\r\r" "Baker\n\r\r" "Clark\n\r\r" "\r\n\n" + footer);
    EXPECT_TRUE(r.kb.finished());
  }
}

TEST(Selection, TheCurrentCategoryInNameOrZipOrder) {
  Rig r;
  auto add = [&](const char* last, const char* zip, const char* cats) {
    NameRec n = test::name(last);
    n.NAM_ZIP = pad(zip, 10);
    n.NAM_CATS = pad(cats, 8);
    r.add_name(n);
  };
  add("Young", "10001", "A");
  add("adams", "", "BA");
  add("Moss", "02134", "");
  add("Baker", "99999", "B");
  auto run = [&](const char* cat, Order order) {
    r.s->set.SET_CAT = cat;
    std::string got;
    Selection names(*r.s, order);
    while (names.next()) got += clip(r.s->nam.NAM_LAST) + " ";
    return got;
  };
  EXPECT_EQ(run(" ", Order::Name), "adams Baker Moss Young ");
  EXPECT_EQ(run(" ", Order::Zip), "adams Moss Young Baker ");  // a blank ZIP comes first
  EXPECT_EQ(run("A", Order::Name), "adams Young ");
  EXPECT_EQ(clip(r.s->nam.NAM_LAST), "Young");  // the last selected name stays in the buffer
  EXPECT_EQ(run("Z", Order::Name), "");  // a code nobody carries, defined or not
  r.s->set.SET_SEQ = 2;
  EXPECT_EQ(label_order(r.s->set), Order::Zip);
  r.s->set.SET_SEQ = 0;
  EXPECT_EQ(label_order(r.s->set), Order::Name);
}

TEST(ControlCodes, ByPrinterTypeAndLabelFormat) {
  const std::string kEsc = "\x1b";
  struct Case {
    int type, format;
    const char* custom;
    Lines start, end;
  };
  for (const Case& c : std::vector<Case>{
           {1, 1, "", {kEsc + "\x0f"}, {"\x12"}},
           {2, 1, "", {}, {"\x12"}},
           {3, 6, "", {"\x0f"}, {"\x12"}},
           {4, 6, "<27>M", {kEsc + "M"}, {}},
           {4, 1, "", {}, {}},  // a custom code left blank sends nothing
           {1, 7, "", {kEsc + "(s16.66H", kEsc + "&l6D"}, {kEsc + "(s10H"}},
           {2, 7, "", {kEsc + "(s16.66H", kEsc + "&l6D"}, {kEsc + "(s10H"}},
           {4, 7, "<27>(s16H", {kEsc + "(s16H"}, {}},
           {1, 3, "", {}, {}},
           {2, 5, "", {}, {}},
           {9, 1, "", {"\x0f"}, {"\x12"}},  // out of range: the plain ASCII dot matrix
           {0, 6, "", {"\x0f"}, {"\x12"}},
           {1, 0, "", {}, {}},              // an unknown format has no codes
       }) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " format " << c.format);
    SetupRec set;
    set.SET_PRTYPE = uint8_t(c.type);
    set.SET_LABL = uint8_t(c.format);
    set.SET_CODECOMP = pad(c.custom, 20);
    EXPECT_EQ(label_start_codes(set), c.start);
    EXPECT_EQ(label_end_codes(set), c.end);
  }
  for (int type : {1, 2, 3, 4, 9}) {
    SetupRec set;
    set.SET_PRTYPE = uint8_t(type);
    EXPECT_EQ(envelope_start_codes(set), type == 2 ? Lines{kEsc + "&l1O"} : Lines{});
    EXPECT_EQ(envelope_end_codes(set), type == 2 ? Lines{kEsc + "&l0O"} : Lines{});
  }
}

TEST(PrintJobFaults, AWriteErrorOpensThePromptAndIgnoringDropsTheRest) {
  Rig r;
  r.s->set.SET_DVNM = pad("/dev/full", 20);
  r.kb.check([&] {
        EXPECT_TRUE(on_screen(r, "Printer fault on /dev/full:")) << r.dump();
        EXPECT_TRUE(on_screen(r, "'disk full'"));
        EXPECT_TRUE(on_screen(r, "R  Retry"));
        EXPECT_TRUE(on_screen(r, "I  Ignore"));
        EXPECT_TRUE(on_screen(r, "E  End the program"));
      })
      .press(K::Enter)  // only R, I and E answer
      .type("r")        // the disk is still full: asked again
      .type("i");
  PrintJob job(*r.s, Framing::Label, 20);
  job.block({"first"});
  EXPECT_EQ(r.scr.beeps(), 0);  // still in the buffer
  job.flush();
  EXPECT_EQ(r.scr.beeps(), 1);
  job.block({"second"});  // goes nowhere, without asking
  EXPECT_TRUE(job.stopped());
  job.close();
  EXPECT_EQ(r.s->MEM_STATUS, pad("Fault ignored: rest discarded", 30));
  EXPECT_TRUE(r.kb.finished());
  EXPECT_FALSE(on_screen(r, "Printer fault"));  // the prompt closed

  r.kb.type("E");
  PrintJob ending(*r.s, Framing::Label, 20);
  ending.block({"x"});
  EXPECT_THROW(ending.flush(), EndProgram);
}

// A job's output reaches the device in writes of 64 KiB, not a write per line; the rest
// when the job closes.
TEST(PrintJob, OutputReachesTheDeviceInLargeWrites) {
  Rig r;
  FakeDevices dev;
  r.s->print = &dev;
  PrintJob job(*r.s, Framing::List, 0);
  const std::string line(97, 'x');  // 100 bytes framed
  for (int i = 0; i < 1000; ++i) job.block({line});
  EXPECT_EQ(dev.writes, 1);
  EXPECT_GE(dev.out.size(), 65536u);
  EXPECT_LT(dev.out.size(), 65536u + 100);
  job.close();
  EXPECT_EQ(dev.writes, 2);
  EXPECT_EQ(dev.out.size(), 100000u);
}

TEST(PrintJobFaults, RetryGoesOnWhereTheDeviceStopped) {
  Rig r;
  r.s->set.SET_DVNM = pad("LPT1", 20);  // the printer: an open that fails is a fault too
  FakeDevices clean;
  {
    r.s->print = &clean;
    PrintJob job(*r.s, Framing::Label, 20);
    job.block({"one", "two"});
    job.control("\x1b(s10H");
    job.close();
  }
  FakeDevices faulty;
  faulty.open_faults = 1;
  faulty.write_faults = 2;
  faulty.finish_faults = 1;
  r.kb.type("R").type("R").type("R").type("R");  // open, two writes, finish
  r.s->print = &faulty;
  PrintJob job(*r.s, Framing::Label, 20);
  job.block({"one", "two"});
  job.control("\x1b(s10H");
  job.close();
  EXPECT_EQ(faulty.out, clean.out);
  EXPECT_EQ(faulty.finishes, 2);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Sent to printer (LPT1)", 30));
  EXPECT_TRUE(r.kb.finished());
}

TEST(PrintJobFaults, TheStatusLineSaysWhereTheOutputWent) {
  struct Case {
    const char* device;
    std::vector<DeviceKind> unopenable;
    K answer;  // to the window that says the device can't be opened
    std::vector<std::string> opened;
    const char* status;
  };
  for (const Case& c : std::vector<Case>{
           {"LPT1", {}, K::None, {"LPT1"}, "Sent to printer (LPT1)"},
           {"com1:", {}, K::None, {"COM1"}, "Sent to COM1"},
           {"NUL", {}, K::None, {"NUL"}, "Output discarded (NUL)"},
           {"A:\\REPORT.TXT", {DeviceKind::File}, K::Enter, {"PRN"}, "Not opened: sent to printer"},
           {"COM3", {DeviceKind::Serial}, K::Enter, {"PRN"}, "Not opened: sent to printer"},
           {"COM3", {DeviceKind::Serial}, K::Esc, {}, "Not printed: device not opened"},
       }) {
    SCOPED_TRACE(c.device);
    Rig r;
    r.s->set.SET_DVNM = pad(c.device, 20);
    FakeDevices dev;
    dev.unopenable = c.unopenable;
    r.s->print = &dev;
    if (c.answer != K::None) {
      // Which device and why, before anything goes elsewhere.
      r.kb.check([&] {
            EXPECT_TRUE(on_screen(r, "The print device can't be opened:")) << r.dump();
            EXPECT_TRUE(on_screen(r, "'" + print_target(c.device, r.dir.path()).name + ": not found'"));
            EXPECT_TRUE(dev.opened.empty());
          })
          .press(c.answer);
    }
    PrintJob job(*r.s, Framing::List, 0);
    job.block({"x"});
    job.close();
    EXPECT_EQ(dev.opened, c.opened);
    EXPECT_EQ(dev.out, c.opened.empty() ? "" : "x\n\r\r");
    EXPECT_EQ(r.s->MEM_STATUS, pad(c.status, 30));
    EXPECT_TRUE(r.kb.finished());
  }
}

}  // namespace
}  // namespace q
