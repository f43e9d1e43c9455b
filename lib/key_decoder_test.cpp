/*
 * Table-driven checks of DecodeKeys and FindCursorReport. A row gives the raw bytes; Describe
 * flattens the resulting events into one string, so a single comparison covers their kind, order
 * and number. The rows for DecodeKeys also state how many bytes it took, which shows what stays
 * with the caller while a sequence is unfinished. The tables for keys run in UTF-8 mode, and a
 * separate test covers one byte per character.
 */
#include "lib/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace qv::terminal {
namespace {

// One event as text: "Esc", "Key" (no character), or the character as U+XXXX.
std::string Describe(const std::vector<KeyEvent>& events) {
  std::ostringstream out;
  for (const KeyEvent& e : events) {
    // The blank goes in only once something has been written, so no events give the empty string
    // that the waiting rows expect.
    if (!out.str().empty()) out << ' ';
    if (!e.key_down) out << "up:";
    // An Escape event carries 0x1B as virtual key and as character. A differing character is
    // spelled out, so a plain "Esc" vouches for both fields.
    if (e.virtual_key == 0x1B) {
      out << "Esc";
      if (e.character != 0x1B) out << "(char " << static_cast<unsigned>(e.character) << ")";
    } else if (e.character == 0) {
      // Arrow and function keys end here alike: the decoder gives them virtual key 0 and character
      // 0, so ESC [ A and ESC [ 15~ both read "Key".
      out << "Key";
    } else {
      // Even a 32-bit value needs only "U+", eight digits and the terminator, 11 bytes, so the
      // text is not cut short.
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(e.character));
      out << hex;
    }
  }
  return out.str();
}

// `consumed` is the expected return value; 0 with empty `events` means that the decoder waits. ESC
// [ 1 ; gives 0 and "" while unsettled, but 4 and "Key" once settled.
struct Case {
  const char* name;
  std::string bytes;
  bool settled;
  size_t consumed;
  const char* events;
};

TEST(KeyDecoder, BytesToKeyEvents) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\x1b"
  // directly before a or b would become one longer escape. To trace a row, take ESC ESC b: the
  // first two bytes form Alt+Escape, one Esc event of length 2, then b is decoded on its own, 3
  // bytes in all.
  const Case cases[] = {
      {"lone ESC, settled", "\x1b", true, 1, "Esc"},
      {"lone ESC may still start a sequence", "\x1b", false, 0, ""},
      {"Alt+a: ESC then a letter in the same read",
       "\x1b"
       "a",
       false, 2, "U+0061"},
      {"Alt+x then x", "\x1bxx", false, 3, "U+0078 U+0078"},
      {"Alt+umlaut", "\x1b\xc3\xa4", false, 3, "U+00E4"},
      {"Alt with an unfinished UTF-8 character waits", "\x1b\xc3", false, 0, ""},
      {"Alt with an unfinished UTF-8 character, settled", "\x1b\xc3", true, 2, "U+FFFD"},
      {"Alt+Enter", "\x1b\r", false, 2, "U+000D"},
      {"Alt+Escape is the Escape key", "\x1b\x1b", true, 2, "Esc"},
      {"ESC ESC, second may start a sequence", "\x1b\x1b", false, 0, ""},
      {"Alt+Escape then a letter",
       "\x1b\x1b"
       "b",
       false, 3, "Esc U+0062"},
      {"Alt+Escape then lone Escape", "\x1b\x1b\x1b", true, 3, "Esc Esc"},
      {"Alt+arrow up", "\x1b\x1b[A", false, 4, "Key"},
      {"Alt+F1 (SS3)", "\x1b\x1bOP", false, 4, "Key"},
      {"letter then lone Escape", "a\x1b", true, 2, "U+0061 Esc"},
      {"arrow up (CSI)", "\x1b[A", false, 3, "Key"},
      {"arrow up (SS3)", "\x1bOA", false, 3, "Key"},
      {"F5", "\x1b[15~", false, 5, "Key"},
      {"shift+F3 with parameters", "\x1b[1;2R", false, 6, "Key"},
      {"Linux console F1", "\x1b[[A", false, 4, "Key"},
      {"F1 (SS3) then a letter", "\x1bOPx", false, 4, "Key U+0078"},
      {"arrow then Alt+b",
       "\x1b[B\x1b"
       "b",
       false, 5, "Key U+0062"},
      {"unfinished CSI waits", "\x1b[1;", false, 0, ""},
      {"unfinished CSI taken whole when settled", "\x1b[1;", true, 4, "Key"},
      {"unfinished SS3 waits", "\x1bO", false, 0, ""},
      {"unfinished SS3 when settled", "\x1bO", true, 2, "Key"},
      {"CSI broken by a control byte", "\x1b[1\r", false, 4, "Key U+000D"},
      {"letters", "aZ", false, 2, "U+0061 U+005A"},
      {"Enter gives CR", "\r", false, 1, "U+000D"},
      {"control and DEL bytes are characters", "\x03\x7f", false, 2, "U+0003 U+007F"},
      {"UTF-8 umlaut", "\xc3\xa4", false, 2, "U+00E4"},
      {"UTF-8 sharp s and euro", "\xc3\x9f\xe2\x82\xac", false, 5, "U+00DF U+20AC"},
      {"UTF-8 outside the BMP gives both halves", "\xf0\x9f\x98\x80", false, 4, "U+D83D U+DE00"},
      {"incomplete UTF-8 waits", "a\xe2\x82", false, 1, "U+0061"},
      {"incomplete UTF-8 when settled", "\xe2\x82", true, 2, "U+FFFD"},
      {"stray continuation byte",
       "\x80"
       "a",
       false, 2, "U+FFFD U+0061"},
      {"ill-formed lead byte", "\xc0\xaf", false, 2, "U+FFFD U+FFFD"},
      {"encoded surrogate is ill-formed", "\xed\xa0\x80", false, 3, "U+FFFD U+FFFD U+FFFD"},
      {"UTF-8 broken by ESC", "\xc3\x1b[A", false, 4, "U+FFFD Key"},
      {"Linux console sequence broken by ESC", "\x1b[[\x1b[A", false, 6, "Key Key"},
  };
  for (const Case& c : cases) {
    // A fresh list for each row, since DecodeKeys appends to what it is given.
    std::vector<KeyEvent> events;
    const size_t consumed = DecodeKeys(c.bytes, c.settled, true, events);
    EXPECT_EQ(c.consumed, consumed) << c.name;
    // Describe returns a std::string, so this compares the text and not the pointer. EXPECT lets
    // the remaining rows run after a mismatch, and the name tells which row failed.
    EXPECT_EQ(c.events, Describe(events)) << c.name;
  }
}

// With `piled_up` set, EscapeUnit starts as if an ESC had already come before, so ESC ahead of
// anything but [ or O has length 1. ESC ESC [ A therefore gives "Esc Key" here but a single "Key"
// in the table above; both take 4 bytes.
TEST(KeyDecoder, PiledUpBytesTakeEscapeAsTheEscapeKey) {
  // Typed seconds apart while nobody read the keyboard: Escape then Enter, not Alt+Enter.
  const Case cases[] = {
      {"Escape then Enter", "\x1b\r", false, 2, "Esc U+000D"},
      {"Escape then a letter", "\x1bx", false, 2, "Esc U+0078"},
      {"Escape twice", "\x1b\x1b", true, 2, "Esc Esc"},
      {"Escape then an umlaut", "\x1b\xc3\xa4", false, 3, "Esc U+00E4"},
      {"letter, Escape, letter",
       "a\x1b"
       "b",
       false, 3, "U+0061 Esc U+0062"},
      {"a lone ESC at the end still waits for a sequence", "a\x1b", false, 1, "U+0061"},
      {"arrow keys stay keys", "\x1b[A\x1bOB", false, 6, "Key Key"},
      {"Escape then an arrow key", "\x1b\x1b[A", false, 4, "Esc Key"},
  };
  for (const Case& c : cases) {
    std::vector<KeyEvent> events;
    const size_t consumed = DecodeKeys(c.bytes, c.settled, true, events, true);
    EXPECT_EQ(c.consumed, consumed) << c.name;
    EXPECT_EQ(c.events, Describe(events)) << c.name;
  }
}

TEST(KeyDecoder, SingleByteCodePageTakesEachByteAsOneCharacter) {
  // Outside UTF-8 each byte is one character of the process code page (UTF-8 by default in
  // the test process, so a lone high byte shows as U+FFFD here).
  std::vector<KeyEvent> events;
  // C3 A4 would be one character in UTF-8; with `utf8` false it gives two events, so three bytes
  // make three events.
  EXPECT_EQ(3u, DecodeKeys("a\xc3\xa4", true, false, events));
  EXPECT_EQ(3u, events.size());
  EXPECT_EQ(u'a', events[0].character);
  // Without this the events of the first call would stay in front and events[0] would still be the
  // a.
  events.clear();
  EXPECT_EQ(2u, DecodeKeys("\x1bq", true, false, events));  // Alt+q is q, not Escape
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(u'q', events[0].character);
  EXPECT_EQ(0, events[0].virtual_key);
}

// An ESC that starts no complete answer must not hide a later one: in ESC ESC [ 3;16R the first
// fails at the missing [, so the answer starts at 1 with length 7. With seven digits the scan
// stops after six and finds a digit where the semicolon belongs.
TEST(CursorReport, FoundAmongKeyBytes) {
  struct ReportCase {
    const char* name;
    std::string bytes;
    size_t from;
    bool found;
    size_t start, length;
    int32_t row, column;
  } cases[] = {
      {"answer alone", "\x1b[12;40R", 0, true, 0, 8, 12, 40},
      {"keys before and after", "ab\x1b[1;1Rc", 0, true, 2, 6, 1, 1},
      {"Escape key right before", "\x1b\x1b[3;16R", 0, true, 1, 7, 3, 16},
      {"arrow key before", "\x1b[A\x1b[30;100R", 0, true, 3, 9, 30, 100},
      {"bytes before `from` are older keys", "\x1b[2;2Rx\x1b[5;6R", 1, true, 7, 6, 5, 6},
      {"unfinished", "\x1b[12;4", 0, false, 0, 0, 0, 0},
      {"row missing", "\x1b[;4R", 0, false, 0, 0, 0, 0},
      {"other final byte", "\x1b[12;40H", 0, false, 0, 0, 0, 0},
      {"too many digits", "\x1b[1234567;1R", 0, false, 0, 0, 0, 0},
  };
  for (const ReportCase& c : cases) {
    CursorReport report;
    ASSERT_EQ(c.found, FindCursorReport(c.bytes, c.from, report)) << c.name;
    // A failed search leaves the report untouched, so the zeros in those rows are only fillers.
    if (!c.found) continue;
    EXPECT_EQ(c.start, report.start) << c.name;
    EXPECT_EQ(c.length, report.length) << c.name;
    EXPECT_EQ(c.row, report.row) << c.name;
    EXPECT_EQ(c.column, report.column) << c.name;
  }
}

}  // namespace
}  // namespace qv::terminal
