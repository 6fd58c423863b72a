#include "dialing/comm1.h"

#include <gtest/gtest.h>

#include "dialing/emulated_uart.h"

namespace q {
namespace {

using test::EmulatedUart;
using test::FakeTicks;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

constexpr uint16_t kCom1Base = 0x3F8;

struct Comm1Test : ::testing::Test {
  EmulatedUart pc;
  FakeTicks ticks;
  Comm1 comm{pc, ticks};

  void TearDown() override {
    EXPECT_EQ(pc.changes_with_interrupts_on, 0);
    EXPECT_EQ(pc.nested_disables, 0);
  }
  // Ticks that pass during f.
  template <class F>
  uint32_t ticks_taken(F f) {
    const uint32_t start = ticks.now;
    f();
    return ticks.now - start;
  }
};

TEST_F(Comm1Test, SetcomWritesDivisorAndLineControlAndStopsAtABadArgument) {
  struct Case {
    int speed, parity, stop, data;
    Writes expected;
  };
  const uint16_t dll = kCom1Base, dlm = kCom1Base + 1, lcr = kCom1Base + 3;
  const Case cases[] = {
      {9600, 0, 1, 8, {{lcr, 0x80}, {dll, 12}, {dlm, 0}, {lcr, 0x03}}},
      {9600, 1, 2, 8, {{lcr, 0x80}, {dll, 12}, {dlm, 0}, {lcr, 0x1F}}},
      {9600, 2, 1, 7, {{lcr, 0x80}, {dll, 12}, {dlm, 0}, {lcr, 0x0A}}},
      {2000, 0, 1, 8, {{lcr, 0x80}, {dll, 58}, {dlm, 0}, {lcr, 0x03}}},
      {110, 0, 0, 8, {{lcr, 0x80}, {dll, 0x17}, {dlm, 0x04}, {lcr, 0x03}}},  // 1047
      {38400, 0, 1, 7, {{lcr, 0x80}, {dll, 3}, {dlm, 0}, {lcr, 0x02}}},
      {14400, 0, 1, 8, {{lcr, 0x80}}},  // not in the table
      {9600, 0, 1, 6, {{lcr, 0x80}, {dll, 12}, {dlm, 0}}},
      {9600, 0, 3, 8, {{lcr, 0x80}, {dll, 12}, {dlm, 0}}},
      {9600, 3, 1, 8, {{lcr, 0x80}, {dll, 12}, {dlm, 0}}},
      {9600, -1, 1, 8, {{lcr, 0x80}, {dll, 12}, {dlm, 0}}},
  };
  for (const Case& c : cases) {
    pc.writes.clear();
    comm.SETCOM(c.speed, c.parity, c.stop, c.data, 1, 0);
    EXPECT_EQ(pc.writes, c.expected) << c.speed << " " << c.parity << c.stop << c.data;
  }
  pc.writes.clear();
  comm.SETCOM(9600, 0, 1, 8, 1, 4);
  comm.SETCOM(9600, 0, 1, 8, 1, -1);
  EXPECT_TRUE(pc.writes.empty());
}

TEST_F(Comm1Test, AnUnknownSpeedLeavesDivisorAndFormatAndTheLatchOpenUntilArmport) {
  comm.SETCOM(2400, 2, 1, 7, 1, 0);
  comm.SETCOM(14400, 0, 1, 8, 1, 0);
  EXPECT_EQ(pc.chips[0].divisor, 48);
  EXPECT_EQ(pc.chips[0].lcr, 0x80);
  comm.ARMPORT(0);
  EXPECT_EQ(pc.chips[0].lcr, 0x00);  // only the latch bit goes
  comm.SETCOM(9600, 0, 1, 5, 1, 1);  // bad data bits on COM2
  pc.writes.clear();
  comm.ARMPORT(1);
  EXPECT_EQ(pc.writes_to(0x2FB), std::vector<uint8_t>{0x00});
  EXPECT_EQ(pc.chips[1].divisor, 12);
}

TEST_F(Comm1Test, TimeOutsAreSecondsRoundedToTicksOrTicksAsGiven) {
  struct Case {
    int unit, value;
    uint32_t ticks;
  };
  const Case cases[] = {{1, 1, 18},    {1, 5, 91},  {1, 59, 1074}, {1, 90, 1074},
                        {1, 2, 36},    {1, 3, 55},  {1, 0, 0},     {1, -1, 1074},
                        {0, 5, 5},     {0, 300, 300}};
  std::string buffer(30, ' ');
  comm.ARMCOM(0, buffer);
  for (const Case& c : cases) {
    comm.SETCOMTIME(0, c.unit);
    comm.SETCOM(9600, 0, 1, 8, c.value, 0);
    std::string got = "-";
    EXPECT_EQ(ticks_taken([&] { comm.RECVBLOCK(got, 1); }), c.ticks) << c.value;
    EXPECT_EQ(got, "-");
    EXPECT_EQ(comm.BUFFERSTATUS(0), 1u) << "timed out";
    EXPECT_EQ(comm.BUFFERSTATUS(0), 0u) << "cleared by the report";
  }
}

TEST_F(Comm1Test, ArmingAndDisarmingSetTheUartControllerAndVector) {
  int old_calls = 0;
  pc.vectors[12] = [&] { ++old_calls; };
  pc.chips[0].lcr = 0x83;
  pc.chips[0].msr = 0xBB;
  pc.chips[0].received = {'x'};  // stale
  std::string buffer(30, ' ');
  comm.ARMCOM(0, buffer);
  EXPECT_EQ(pc.writes, (Writes{{0x3FB, 0x03}, {0x3FC, 0x0B}, {0x3F9, 0x01}}));
  EXPECT_TRUE(pc.chips[0].received.empty());
  EXPECT_EQ(pc.mask, 0xEF);
  pc.vectors[12]();
  EXPECT_EQ(old_calls, 0) << "our handler is installed";

  pc.writes.clear();
  comm.ARMCOM(0, buffer);
  EXPECT_TRUE(pc.writes.empty()) << "arming an armed port changes nothing";

  comm.DISARMCOM(0);
  EXPECT_EQ(pc.writes, (Writes{{0x3F9, 0}, {0x3FC, 0}, {0x3FD, 0x60}, {0x3FE, 0xB0}}));
  EXPECT_EQ(pc.mask, 0xFF);
  pc.vectors[12]();
  EXPECT_EQ(old_calls, 1) << "the saved vector is back";

  pc.writes.clear();
  comm.DISARMCOM(0);
  EXPECT_TRUE(pc.writes.empty());

  comm.SETDUPLEX(1, 0);
  comm.ARMCOM(1, buffer);
  EXPECT_EQ(pc.writes_to(0x2FC), std::vector<uint8_t>{0x09}) << "half duplex: RTS off";
  EXPECT_EQ(pc.mask, 0xF7);
  EXPECT_TRUE(pc.vectors[11]);
}

TEST_F(Comm1Test, AFullBufferKeepsTheFirstBytesAndRecordsTheLoss) {
  std::string buffer(30, ' ');
  comm.ARMCOM(0, buffer);
  const std::string sent = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";  // 31 bytes
  pc.receive(0, sent);
  EXPECT_EQ(pc.end_of_interrupts, 31);
  EXPECT_EQ(buffer, sent.substr(0, 30));
  EXPECT_EQ(comm.BUFFERSTATUS(0), 30u * 65536 + 2 + 4 + 8);
  // The report clears the status, but the data flags still tell of the lost byte.
  EXPECT_EQ(comm.BUFFERSTATUS(0), 30u * 65536 + 2 + 4 + 8);
  std::string got(30, ' ');
  comm.RECVBLOCK(got, 30);
  EXPECT_EQ(got, sent.substr(0, 30));
  EXPECT_EQ(comm.BUFFERSTATUS(0), 0u) << "emptying the buffer clears the data flags";
}

TEST_F(Comm1Test, TheRingWrapsAndHalfFullIsFlagged) {
  std::string buffer(10, ' ');
  comm.ARMCOM(0, buffer);
  pc.receive(0, "abcdefgh");
  std::string got(6, ' ');
  comm.RECVBLOCK(got, 6);
  EXPECT_EQ(got, "abcdef");
  EXPECT_EQ(comm.BUFFERSTATUS(0), 2u * 65536 + 2);
  pc.receive(0, "ijklmn");  // wraps past the end
  EXPECT_EQ(comm.BUFFERSTATUS(0), 8u * 65536 + 2 + 8);
  got.assign(8, ' ');
  comm.RECVBLOCK(got, 8);
  EXPECT_EQ(got, "ghijklmn");

  comm.CLEARCOM(0);
  pc.receive(0, "1234");
  EXPECT_EQ(comm.BUFFERSTATUS(0), 4u * 65536 + 2);
  pc.receive(0, "5");
  EXPECT_EQ(comm.BUFFERSTATUS(0), 5u * 65536 + 2 + 8);
  comm.CLEARCOM(0);
  EXPECT_EQ(comm.BUFFERSTATUS(0), 0u);
}

TEST_F(Comm1Test, AnUnclearedTimeOutEndsAReceiveThatHasToWait) {
  std::string buffer(30, ' ');
  comm.ARMCOM(0, buffer);
  comm.SETCOMTIME(0, 0);
  comm.SETCOM(9600, 0, 1, 8, 5, 0);
  std::string one = ".";
  comm.RECVBLOCK(one, 1);  // times out; nobody clears it
  EXPECT_EQ(one, ".");

  pc.receive(0, "a");
  comm.RECVBLOCK(one, 1);
  EXPECT_EQ(one, "a") << "a byte already waiting is taken";

  const uint32_t start = ticks.now;
  ticks.on_pause = [&](uint32_t now) {
    if (now == start + 2) pc.receive(0, "b");
  };
  EXPECT_EQ(ticks_taken([&] { comm.RECVBLOCK(one, 1); }), 2u) << "returns when the byte comes";
  EXPECT_EQ(one, "a") << "but does not take it";
  EXPECT_EQ(comm.BUFFERSTATUS(0), 1u * 65536 + 2 + 1);
  comm.RECVBLOCK(one, 1);
  EXPECT_EQ(one, "b");
}

TEST_F(Comm1Test, RecvlineStopsAfterTheTerminatorOrAtTheBufferLength) {
  std::string ring(30, ' ');
  comm.ARMCOM(0, ring);
  pc.receive(0, "ok\r\nmore");
  std::string line = "123456";
  comm.RECVLINE(line, "\r\n");
  EXPECT_EQ(line, "ok\r\n56") << "bytes beyond those taken keep their contents";
  comm.RECVLINE(line, "");  // never matches: takes what there is, then times out
  EXPECT_EQ(line, "more56");
  EXPECT_EQ(comm.BUFFERSTATUS(0), 1u);
  pc.receive(0, "abcdefgh");
  comm.RECVLINE(line, "\r");
  EXPECT_EQ(line, "abcdef");
  EXPECT_EQ(comm.BUFFERSTATUS(0), 2u * 65536 + 2);
}

TEST_F(Comm1Test, SendlineSendsUpToAndIncludingTheTerminator) {
  struct Case {
    std::string line, terminator, sent;
  };
  const Case cases[] = {
      {"ATH0 X1234\rZ", "\r", "ATH0 X1234\r"},  // CR at position 11 of 12
      {"A\r\nB\r\n", "\r\n", "A\r\n"},
      {"AB\rC", "", "AB\rC"},
      {"ABC", "\r", "ABC"},
      {"", "\r", ""},
  };
  for (const Case& c : cases) {
    pc.chips[0].sent.clear();
    comm.SENDLINE(c.line, c.terminator);
    EXPECT_EQ(pc.chips[0].sent, c.sent);
    EXPECT_FALSE(comm.send_stalled());
  }
}

TEST_F(Comm1Test, SendblockSendsCountBytesOnTheCurrentPort) {
  comm.SENDBLOCK("ATH0\r", 3);
  comm.SENDBLOCK("xyz", 0);
  comm.SENDBLOCK("xy", 5);  // never past the data
  EXPECT_EQ(pc.chips[0].sent, "ATHxy");
  comm.USECOM(2);
  comm.USECOM(4);  // refused: COM3 stays current
  comm.SENDBLOCK("+++", 3);
  EXPECT_EQ(pc.chips[2].sent, "+++");
  EXPECT_TRUE(pc.writes_to(0x3FC).empty()) << "full duplex leaves RTS alone";
}

TEST_F(Comm1Test, HalfDuplexRaisesRtsAndWaitsForCts) {
  comm.SETDUPLEX(0, 0);
  comm.SENDBLOCK("AB", 2);
  EXPECT_EQ(pc.chips[0].sent, "AB");
  EXPECT_EQ(pc.writes_to(0x3FC), (std::vector<uint8_t>{0x0B, 0x09}));

  pc.chips[0].msr = 0x20;  // CTS off
  ticks.on_pause = [&](uint32_t) { EXPECT_EQ(pc.chips[0].mcr, 0x0B); };
  EXPECT_EQ(ticks_taken([&] { comm.SENDBLOCK("C", 1); }), Comm1::kSendLimit);
  EXPECT_TRUE(comm.send_stalled());
  EXPECT_EQ(pc.chips[0].sent, "AB");
  EXPECT_EQ(pc.chips[0].mcr, 0x09);

  pc.chips[0].msr = 0xB0;
  ticks.on_pause = nullptr;
  comm.SENDLINE("D\rE", "\r");
  EXPECT_FALSE(comm.send_stalled());
  EXPECT_EQ(pc.chips[0].sent, "ABD\r");
}

TEST_F(Comm1Test, ATransmitterThatNeverEmptiesEndsTheSendWithinTheLimit) {
  pc.chips[0].transmitter_ready = false;
  EXPECT_EQ(ticks_taken([&] { comm.SENDLINE("XYZ\r", "\r"); }), Comm1::kSendLimit);
  EXPECT_TRUE(comm.send_stalled());
  EXPECT_EQ(pc.chips[0].sent, "X");
  pc.chips[0].transmitter_ready = true;
  comm.SENDLINE("XYZ\r", "\r");
  EXPECT_FALSE(comm.send_stalled());
}

TEST_F(Comm1Test, AlertTermHoldsABreakForTheTicksGiven) {
  pc.chips[0].lcr = 0x03;
  ticks.on_pause = [&](uint32_t) { EXPECT_EQ(pc.chips[0].lcr, 0x43); };
  EXPECT_EQ(ticks_taken([&] { comm.ALERT_TERM(0, 9); }), 9u);
  EXPECT_EQ(pc.writes_to(kCom1Base + 3), (std::vector<uint8_t>{0x43, 0x03}));
}

TEST_F(Comm1Test, SetportAndSetirqMoveLaterOperations) {
  comm.SETPORT(0x100, 0, 0, 0);
  comm.SETIRQ(5, 1, 8, 0);  // only values 2 to 7 count
  comm.SETCOM(9600, 0, 1, 8, 1, 0);
  EXPECT_EQ(pc.writes.front(), (std::pair<uint16_t, uint8_t>{0x103, 0x80}));
  std::string buffer(4, ' ');
  comm.ARMCOM(0, buffer);
  comm.ARMCOM(1, buffer);
  EXPECT_EQ(pc.mask, uint8_t(~0x28));  // IRQ 5 for COM1, still 3 for COM2
  EXPECT_TRUE(pc.vectors[13]);
  EXPECT_TRUE(pc.vectors[11]);
}

TEST_F(Comm1Test, OneHandlerServesEveryArmedPortSharingAnIrq) {
  std::string com1(4, ' '), com3(4, ' ');
  comm.ARMCOM(0, com1);
  comm.ARMCOM(2, com3);
  pc.chips[0].received = {'1'};
  pc.chips[2].received = {'3'};
  pc.interrupt(4);  // one interrupt, a byte from each port
  EXPECT_EQ(com1, "1   ");
  EXPECT_EQ(com3, "3   ");
  EXPECT_EQ(pc.end_of_interrupts, 1);
}

TEST_F(Comm1Test, StatusReadsAndChecksum) {
  pc.chips[0].line_errors = 0x08;
  pc.chips[0].msr = 0xB1;
  EXPECT_EQ(comm.LINESTATUS(0), 0x68u);
  EXPECT_EQ(comm.LINESTATUS(0), 0x60u) << "reading clears the error bits";
  EXPECT_EQ(comm.MODEMSTATUS(0), 0xB1u);
  EXPECT_EQ(comm.LINESTATUS(7), 0u);
  EXPECT_EQ(comm.MODEMSTATUS(-1), 0u);
  EXPECT_EQ(comm.BUFFERSTATUS(4), 0u);
  EXPECT_EQ(Comm1::COMCHKSUM(""), 0u);
  EXPECT_EQ(Comm1::COMCHKSUM("ABC"), 198u);
  EXPECT_EQ(Comm1::COMCHKSUM("\xFF\x02"), 1u);
}

TEST(Comm1Lifetime, AModuleGoingAwayDisarmsItsPortsAndPutsTheVectorsBack) {
  EmulatedUart pc;
  FakeTicks ticks;
  int original_calls = 0;
  pc.vectors[12] = [&] { ++original_calls; };
  std::string buffer(8, ' ');
  {
    Comm1 comm(pc, ticks);
    comm.ARMCOM(0, buffer);
    comm.ARMCOM(2, buffer);  // the same IRQ
    comm.ARMCOM(3, buffer);
  }
  EXPECT_FALSE(pc.vectors[11]);
  pc.vectors[12]();
  EXPECT_EQ(original_calls, 1);
  EXPECT_EQ(pc.chips[0].mcr, 0);
  EXPECT_EQ(pc.chips[2].mcr, 0);
  EXPECT_EQ(pc.chips[3].mcr, 0);
  EXPECT_EQ(pc.mask, 0xFF);
}

}  // namespace
}  // namespace q
