/*
 * Feeds terminal bytes to a KeyDecoder and compares the keys that come out, by name. One table of
 * byte sequences drives two tests, once fed whole and once byte by byte with pauses, so a sequence
 * must decode alike however the reads cut it. The later tests cover what the table cannot: time,
 * reported through elapsed(), which settles an unfinished sequence, and the terminal's replies,
 * which set flags instead of giving keys. Each test makes its own decoder, as held bytes, queued
 * keys and reply flags live in it.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace q {
namespace {

// Popping empties the queue, so a second call on the same decoder returns just the keys decoded
// since the first.
std::vector<Key> drain(KeyDecoder& d) {
  std::vector<Key> keys;
  while (auto k = d.pop()) keys.push_back(*k);
  return keys;
}

// Joins the names with single spaces, so Esc and Up give "Esc Up" and no keys give an empty
// string. Comparing these strings makes a failed check print readable keys.
std::string names(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) s += (s.empty() ? "" : " ") + key_name(k);
  return s;
}

// The bytes are a std::string because a sequence may hold a NUL. An empty key list means the
// sequence is consumed without giving a key.
struct Case {
  std::string bytes;
  std::vector<Key> keys;
};

// Expected for broken UTF-8, a lone accent or an impossible code point. Unlike an unknown escape
// sequence, which vanishes, such input still gives a key.
const Key kUnmappable = key(K::Unmappable);

// Exact sequences as terminals send them (xterm, tmux, rxvt, the linux console, kitty).
const std::vector<Case>& cases() {
  // In the modified forms 2 means Shift, 3 Alt and 5 Ctrl, so ESC [ 5 ; 5 ~ is PgUp with Ctrl. The
  // u form puts the code before the modifier (13;2u), the 27 form after it (27;2;13~); both are
  // Shift-Enter. Literals such as "\xFF" "a" are split because a is a hex digit and would
  // otherwise join the escape.
  static const std::vector<Case> c = {
      // Plain bytes.
      {"a", {chr('a')}},
      {" ~", {chr(' '), chr('~')}},
      {"\r", {key(K::Enter)}},
      {"\n", {key(K::Enter)}},
      {"\x7f", {key(K::Backspace)}},
      {"\x08", {key(K::Backspace)}},
      {"\t", {key(K::Tab)}},
      {"\x13", {key(K::ShiftEnter)}},
      {"\x11", {key(K::ShiftEsc)}},
      {"\x06", {key(K::CtrlF)}},
      {"\x0c", {key(K::Redraw)}},
      {std::string("\x01\x02\0x", 4), {chr('x')}},
      // UTF-8 into code page 437.
      {"\xC3\xA9", {chr(U'é')}},
      {"\xC2\xA3", {chr(U'£')}},
      {"\xE2\x94\x80", {chr(U'─')}},
      {"\xCE\xB2", {chr(U'β')}},
      {"\xE5\xB1\xB1", {chr(U'山')}},                  // typed as it is, in any script
      {"\xCC\x81", {kUnmappable}},                     // an accent alone goes into no field
      {"\xE2\x82\xAC", {chr(U'€')}},                  // the euro sign
      {"\xE2\x98\xBA", {chr(U'☺')}},                  // a smiley
      {"\xC2\xA0", {chr(U'\u00A0')}},                // no-break space
      {"\xFF" "a", {kUnmappable, chr('a')}},
      {"\x80" "a", {kUnmappable, chr('a')}},
      {"\xC3" "a", {kUnmappable, chr('a')}},
      {"\xE0\x80\xAF", {kUnmappable}},                 // overlong
      {"\xED\xA0\x80", {kUnmappable}},                 // a surrogate
      {"\xF4\x90\x80\x80", {kUnmappable}},             // past U+10FFFF
      {"\x1b[574157413u", {kUnmappable}},              // a reported code point past U+10FFFF
      {"\x1b[55296u", {kUnmappable}},                  // and a reported surrogate
      // Cursor keys, plain and modified.
      {"\x1b[A", {key(K::Up)}},
      {"\x1b[B", {key(K::Down)}},
      {"\x1b[C", {key(K::Right)}},
      {"\x1b[D", {key(K::Left)}},
      {"\x1bOA", {key(K::Up)}},
      {"\x1bOD", {key(K::Left)}},
      {"\x1b[1;5A", {key(K::Up)}},
      {"\x1b[1;2D", {key(K::Left)}},
      {"\x1b[b", {key(K::Down)}},
      {"\x1bOc", {key(K::Right)}},
      // Home and End in all their forms.
      {"\x1b[H", {key(K::Home)}},
      {"\x1b[F", {key(K::End)}},
      {"\x1b[1~", {key(K::Home)}},
      {"\x1b[4~", {key(K::End)}},
      {"\x1b[7~", {key(K::Home)}},
      {"\x1b[8~", {key(K::End)}},
      {"\x1bOH", {key(K::Home)}},
      {"\x1bOF", {key(K::End)}},
      {"\x1b[1;5H", {key(K::Home)}},
      // The editing keys.
      {"\x1b[2~", {key(K::Ins)}},
      {"\x1b[3~", {key(K::Del)}},
      {"\x1b[5~", {key(K::PgUp)}},
      {"\x1b[6~", {key(K::PgDn)}},
      {"\x1b[5;5~", {key(K::CtrlPgUp)}},
      {"\x1b[6;5~", {key(K::CtrlPgDn)}},
      {"\x1b[5;2~", {key(K::PgUp)}},
      {"\x1b[5^", {key(K::CtrlPgUp)}},
      {"\x1b[6^", {key(K::CtrlPgDn)}},
      {"\x1b[3;5~", {key(K::Del)}},
      {"\x1b[Z", {key(K::ShiftTab)}},
      // Function keys.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {key(K::F1), key(K::F2), key(K::F3), key(K::F4)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {key(K::F1), key(K::F2), key(K::F3), key(K::F4)}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {key(K::F1), key(K::F2), key(K::F3), key(K::F4), key(K::F5)}},
      {"\x1b[15~\x1b[17~\x1b[18~", {key(K::F5), key(K::F6), key(K::F7)}},
      {"\x1b[19~\x1b[20~\x1b[21~", {key(K::F8), key(K::F9), key(K::F10)}},
      {"\x1b[1;2P", {key(K::F1)}},
      {"\x1b[15;5~", {key(K::F5)}},
      // The kitty keyboard protocol and xterm's modifyOtherKeys.
      {"\x1b[13;2u", {key(K::ShiftEnter)}},
      {"\x1b[108;5u", {key(K::Redraw)}},
      {"\x1b[27;2;13~", {key(K::ShiftEnter)}},
      {"\x1b[27;2u", {key(K::ShiftEsc)}},
      {"\x1b[27;2;27~", {key(K::ShiftEsc)}},
      {"\x1b[27u", {key(K::Esc)}},
      {"\x1b[13u", {key(K::Enter)}},
      {"\x1b[9u", {key(K::Tab)}},
      {"\x1b[9;2u", {key(K::ShiftTab)}},
      {"\x1b[127u", {key(K::Backspace)}},
      {"\x1b[97u", {chr('a')}},
      {"\x1b[97;1u", {chr('a')}},
      {"\x1b[233u", {chr(U'é')}},
      {"\x1b[8364u", {chr(U'€')}},
      {"\x1b[57414;2u", {key(K::ShiftEnter)}},  // Shift + keypad Enter
      {"\x1b[57414u", {key(K::Enter)}},
      {"\x1bO2M", {key(K::ShiftEnter)}},       // the same in application keypad mode
      {"\x1b[57399u\x1b[57413u", {chr('0'), chr('+')}},
      {"\x1b[57421;5u", {key(K::CtrlPgUp)}},
      {"\x1b[115;5u", {key(K::ShiftEnter)}},  // Ctrl+S
      {"\x1b[113;5u", {key(K::ShiftEsc)}},    // Ctrl+Q
      {"\x1b[102;5u", {key(K::CtrlF)}},
      {"\x1b[27;5;115~", {key(K::ShiftEnter)}},
      {"\x1b[97;3u", {}},                     // Alt+a
      {"\x1b[97:65;1u", {chr('a')}},          // with an alternate key
      // Unknown or malformed: swallowed whole.
      {"\x1b[99~", {}},
      {"\x1b[23~", {}},
      {"\x1b[?1u", {}},
      {"\x1b[>0;95;0c", {}},
      {"\x1b[E", {}},
      {"\x1b[2 q", {}},
      {"\x1bOx", {}},
      {"\x1b[[Z", {}},
      // Esc followed at once by more keys.
      {"\x1b\x1b[A", {key(K::Esc), key(K::Up)}},
      {"\x1bY", {key(K::Esc), chr('Y')}},
      {"\x1b\r", {key(K::Esc), key(K::Enter)}},
      {"\x1b\x1b\x1b[B", {key(K::Esc), key(K::Esc), key(K::Down)}},
      // Garbage, then a valid key.
      {"\x1b[1;2\x1b[A", {key(K::Up)}},
      {"\x1b[12\x80\x1b[B", {key(K::Down)}},
      {"\x1b[" + std::string(200, '1') + "~x", {chr('x')}},
      {"\x1b[" + std::string(200, ';') + "\x1bOP", {key(K::F1)}},
  };
  return c;
}

TEST(KeyDecoder, DecodesSequencesFedWhole) {
  for (const Case& c : cases()) {
    KeyDecoder d;
    d.feed(c.bytes);
    EXPECT_EQ(names(drain(d)), names(c.keys)) << "bytes: " << testing::PrintToString(c.bytes);
    // No time has been reported, so the last byte alone must have ended the sequence, malformed
    // ones included; otherwise the next key typed would be taken as part of it.
    EXPECT_FALSE(d.mid_sequence()) << testing::PrintToString(c.bytes);
  }
}

// A three-byte sequence such as ESC [ A pauses twice inside, longer in total than the Esc delay,
// so it decodes only if each byte starts the wait again.
TEST(KeyDecoder, DecodesSequencesSplitIntoSingleBytes) {
  for (const Case& c : cases()) {
    KeyDecoder d;
    std::vector<Key> keys;
    for (char b : c.bytes) {
      // A view of length 1 passes a NUL on as a byte, where a C string would end at it.
      d.feed(std::string_view(&b, 1));
      d.elapsed(KeyDecoder::kEscDelayMs - 1);  // a slow line, but never an Esc delay
      // Keys are collected after each byte, since one may be ready in the middle of a case: the
      // Esc of ESC Y, for instance.
      for (Key k : drain(d)) keys.push_back(k);
    }
    EXPECT_EQ(names(keys), names(c.keys)) << "bytes: " << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheEscDelay) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_TRUE(d.mid_sequence());
  d.elapsed(10);
  // Waits add up: 10 and kEscDelayMs - 11 make one millisecond less than the delay. The final 1
  // reaches it exactly, and that is enough to release Esc.
  d.elapsed(KeyDecoder::kEscDelayMs - 11);
  EXPECT_FALSE(d.has_key());
  d.elapsed(1);
  EXPECT_EQ(names(drain(d)), "Esc");
  EXPECT_FALSE(d.mid_sequence());
}

TEST(KeyDecoder, ByteWithinTheDelayRestartsIt) {
  KeyDecoder d;
  d.feed("\x1b");
  // Must stay below kEscDelayMs, or this pause would already release Esc. The two pauses make 40
  // ms, so the test tells a restarted wait from a running one only while the delay is at most 40.
  d.elapsed(20);
  d.feed("[");
  d.elapsed(20);
  d.feed("A");
  EXPECT_EQ(names(drain(d)), "Up");
}

TEST(KeyDecoder, CutOffSequencesSettleAfterTheDelay) {
  KeyDecoder d;
  d.feed("\x1b[1;");
  // The unfinished sequence is dropped without a key. The b that follows is then an ordinary
  // letter, although ESC [ b is Down in the table above.
  d.elapsed(KeyDecoder::kEscDelayMs);
  d.feed("b");
  EXPECT_EQ(names(drain(d)), "'b'");

  // The first byte of a two-byte character. When the rest doesn't come, it gives Unmappable, where
  // a cut-off escape sequence gives nothing.
  d.feed("\xC3");
  d.elapsed(KeyDecoder::kEscDelayMs);
  EXPECT_EQ(names(drain(d)), "Unmappable");

  d.elapsed(KeyDecoder::kEscDelayMs);  // time passing with nothing held changes nothing
  EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, EndlessGarbageYieldsNothingAndRecovers) {
  KeyDecoder d;
  d.feed("\x1b[");
  // Each round adds 18 parameter bytes, 180,000 in all, and none of them can end the sequence.
  for (int i = 0; i < 10000; ++i) d.feed("1;2;3;4;5;6;7;8;9;");
  EXPECT_FALSE(d.has_key());
  // The ~ is the final byte that ends the long sequence, which is swallowed whole; the arrow after
  // it starts afresh.
  d.feed("~\x1b[C");
  EXPECT_EQ(names(drain(d)), "Right");
}

// The answers to the start-up queries, between keys typed at the same time: none of them is
// a key, and each says what it should.
TEST(KeyDecoder, TerminalRepliesAreNoKeys) {
  struct ReplyCase {
    std::string bytes;
    KeyDecoder::Replies replies;
  };
  // A reply of zero leaves its flag false: ?0u and >4;0m set nothing, while ?31u and >4;2m do. The
  // attributes flag, the last of the three, needs just the ?...c reply, whatever its numbers.
  const std::vector<ReplyCase> replies = {
      {"a\x1b[?1u\x1b[>4;1m\x1b[?62;22cb", {true, true, true}},
      {"a\x1b[?0u\x1b[>4;0m\x1b[?1;2cb", {false, false, true}},
      {"a\x1b[?31u\x1b[>4;2mb", {true, true, false}},
      {"a\x1b[>1;4000;0cb", {false, false, false}},  // secondary attributes: not asked for
  };
  for (const ReplyCase& c : replies) {
    // Replies can be cut anywhere between reads, so both ways of feeding must set the same flags.
    for (bool bytewise : {false, true}) {
      KeyDecoder d;
      if (bytewise)
        for (char b : c.bytes) d.feed(std::string_view(&b, 1));
      else
        d.feed(c.bytes);
      const std::string what = testing::PrintToString(c.bytes) + (bytewise ? " bytewise" : "");
      // The letters on either side show that a reply neither gives a key nor swallows its
      // neighbours.
      EXPECT_EQ(names(drain(d)), "'a' 'b'") << what;
      EXPECT_EQ(d.replies().kitty_keys, c.replies.kitty_keys) << what;
      EXPECT_EQ(d.replies().other_keys, c.replies.other_keys) << what;
      EXPECT_EQ(d.replies().attributes, c.replies.attributes) << what;
    }
  }
}

// Characters stand in quotes, which keeps them apart from named keys. The other tests compare
// these names, so a change here changes what they expect.
TEST(KeyName, NamesKeysAndCharacters) {
  EXPECT_EQ(key_name(key(K::ShiftEnter)), "Shift-Enter");
  EXPECT_EQ(key_name(key(K::CtrlPgDn)), "Ctrl-PgDn");
  EXPECT_EQ(key_name(key(K::F10)), "F10");
  EXPECT_EQ(key_name(key(K::Unmappable)), "Unmappable");
  EXPECT_EQ(key_name(chr('a')), "'a'");
  EXPECT_EQ(key_name(chr(U'é')), "'é'");
}

}  // namespace
}  // namespace q
