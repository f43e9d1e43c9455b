/*
 * Checks how raw bytes become a list of lines and how a list becomes bytes again, mostly with
 * tables of cases that pair input bytes with exact results. Bytes go through decoding, which picks
 * the encoding and notes oddities, then through splitting into a StringList; the saving tests run
 * the other way. Loads cut into pieces, spread over threads or kept compact are compared with a
 * plain load of the same bytes. The code page and the thread count are settings shared by the
 * whole process, so a test that changes either leaves UTF-8 and 0 behind for the next one.
 */
#include "rtl/files/text_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/utf8.h"
#include "rtl/threads/threads.h"

namespace rtl {
namespace {

// Decodes and splits in one go and gives the lines back as UTF-8, so that expected values can be
// written as plain bytes; a replaced ill-formed sequence then shows up as EF BF BD. The code page
// in force decides the result for bytes without a mark.
std::vector<std::string> Lines(const std::string& bytes, TextEncoding* encoding = nullptr) {
  const DecodedText decoded = DecodeTextBytes(bytes);
  if (encoding) *encoding = decoded.encoding;
  StringList list;
  SplitLines(decoded.text, list);
  std::vector<std::string> out;
  for (int32_t k = 0; k < list.Count(); ++k) out.push_back(TextToUtf8(list.Get(k)));
  return out;
}

using V = std::vector<std::string>;

// LF CR counts as two line ends with an empty line between them, while CR CR LF is a lone CR
// followed by one CR LF. A NUL right after a line end leaves no last line: "a", CR LF, NUL, "b"
// gives just "a". Strings holding a NUL pass their length, since a plain literal would stop there.
TEST(TextFile, LineEndsAndNul) {
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"\r\n", {""}},
      {"", {}},
      {std::string("a\r\nb\0c", 6), {"a", "b"}},
      {std::string("a\r\n\0b", 5), {"a"}},
      {"  Rabe \t\r\n", {"  Rabe \t"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, Lines(c.bytes)) << c.bytes;
}

// A list of several MiB: the threads decode and split it in pieces, which must give
// exactly what one thread gives. Ill-formed and cut-off sequences, CR LF and lone CR
// fall everywhere, and a long run without an ASCII byte crosses a piece boundary.
TEST(TextFile, LargeListsDecodeAndSplitAlikeOnAnyNumberOfThreads) {
  // Beside well-formed sequences of two to four bytes stand a byte that UTF-8 has no use for (FF),
  // cut sequences (C3 and E2 82), an encoded surrogate, a value above U+10FFFF and an overlong
  // form (C0 AF). Tokens also combine: a CR drawn before an LF becomes one line end.
  const std::vector<std::string> tokens = {
      "Rabe",    "Reba", "\xC3\xA4rger", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xFF",    "\xC3", "\xE2\x82",     "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\n",      "\r\n", "\r",           "\n\r",         " ",
      "\xC0\xAF"};
  // The fixed seed, with the plain remainder instead of a library distribution, gives the same
  // bytes on every run and platform, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes;
  while (bytes.size() < (size_t{1} << 20) - 3) bytes += tokens[random() % tokens.size()];
  // The random part stops within a few bytes of 1 MiB, so this run reaches from there to about
  // 2.65 million bytes and covers the 2 MiB point. Code that looks for an ASCII byte near that
  // point to cut at finds none.
  for (int k = 0; k < 800000; ++k) bytes += "\xC3\xA4";  // 1.6 MB, no ASCII byte
  // A cut three-byte sequence directly behind the run checks that the error is placed alike
  // however the run was divided.
  bytes += "\xE2\x82\n";
  while (bytes.size() < (size_t{5} << 20)) bytes += tokens[random() % tokens.size()];
  const auto load = [&](int threads) {
    SetThreadCountForTesting(threads);
    StringList list;
    // The list takes over the decoded text first and is then split from its own storage, the path
    // on which lines are not copied. The lines are copied out below because the list ends with the
    // lambda.
    list.AdoptStorage(DecodeUtf8Lenient(bytes));
    SplitLines(list.Storage(), list);
    std::vector<Text> lines;
    for (int32_t k = 0; k < list.Count(); ++k) lines.emplace_back(list.Get(k));
    SetThreadCountForTesting(0);
    return lines;
  };
  const std::vector<Text> one = load(1);
  // Guards the comparison below: two empty results would be equal too.
  EXPECT_GT(one.size(), 100000u);
  for (const int threads : {2, 4}) EXPECT_EQ(one, load(threads)) << threads << " threads";

  // Strict decoding: the same text when all is well-formed, a failure for one bad byte
  // in the last piece.
  std::string clean;
  for (size_t k = 0; clean.size() < (size_t{3} << 20); ++k)
    clean += k % 3 ? "Rabe\r\n" : "\xC3\xA4\n";
  std::string spoilt = clean;
  // FF occurs in no well-formed UTF-8, so this spoils the text whichever byte it replaces.
  spoilt[spoilt.size() - 10] = '\xFF';
  for (const int threads : {1, 2, 4}) {
    SetThreadCountForTesting(threads);
    const std::optional<Text> text = DecodeUtf8Strict(clean);
    // ASSERT leaves the test here on failure, because the next check dereferences the optional.
    ASSERT_TRUE(text.has_value()) << threads << " threads";
    EXPECT_EQ(DecodeUtf8Lenient(clean), *text) << threads << " threads";
    EXPECT_FALSE(DecodeUtf8Strict(spoilt).has_value()) << threads << " threads";
  }
  SetThreadCountForTesting(0);
}

// What a load gives, for comparing loads.
struct Loaded {
  TextEncoding encoding = TextEncoding::None;
  int64_t undecodable_lines = 0;
  int64_t nul_line = 0;
  bool looks_utf16 = false;
  bool looks_utf8 = false;
  std::vector<Text> lines;
  // Compares every field, so one EXPECT_EQ covers the encoding, the notes held here and all lines.
  // The file kind from LoadNotes is not among them.
  bool operator==(const Loaded&) const = default;
};

// `compact` asks for the compact load; `is_compact`, when given, receives whether the list
// was kept compact.
Loaded LoadInPieces(const std::string& bytes, size_t piece_size, bool compact = false,
                    bool* is_compact = nullptr) {
  StringList list;
  const LoadNotes notes =
      LoadStringListFromBytes(list, bytes, LoadPieces{nullptr, piece_size, compact});
  Loaded loaded{list.Encoding(),   notes.undecodable_lines, notes.nul_line,
                notes.looks_utf16, notes.looks_utf8,        {}};
  // One buffer serves all entries: each line is copied into `loaded.lines` before the next Get may
  // overwrite it.
  Text scratch;
  for (int32_t k = 0; k < list.Count(); ++k) loaded.lines.emplace_back(list.Get(k, scratch));
  if (is_compact) *is_compact = list.IsCompact();
  return loaded;
}

// Pieces of 1 to 7 bytes or units put a boundary inside every CR LF, UTF-8 sequence
// (well-formed or not) and surrogate pair below, and next to every mark: the load must
// give exactly what it gives whole, on one thread and on several.
TEST(TextFile, TinyPiecesLoadExactlyAsTheWhole) {
  const std::string le = "\xFF\xFE";
  const std::string be = "\xFE\xFF";
  // One UTF-16LE case ends in the bytes 00 78, which form the single unit 0x7800. A zero byte
  // inside a unit is no NUL, so the text must not be cut there, even when a piece ends between the
  // two bytes.
  struct Case {
    const char* codeset;
    std::string bytes;
  } cases[] = {
      {"UTF-8", ""},
      {"UTF-8", "\xEF\xBB\xBF"},
      {"UTF-8", "\xEF\xBB\xBFRabe\r\nReba\r\n\xC3\xA4rger\r\n\xF0\x9F\x98\x80x\n\xE2\x82\xAC"},
      {"UTF-8", "Rabe\r\n\r\nReba\r\r\n\xC3\xA4\xE2\x82\xAC\n\n\r"},
      {"UTF-8", "a\xC3\r\n\xE2\x82\nb\xFF\xFE\r\xF4\x90\x80\x80\n\xED\xA0\x80z\r\n\xC3"},
      {"UTF-8", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xFF\r\n\xFF"},
      {"UTF-8", le},
      {"UTF-8", le + EncodeUtf16(u"Rabe\r\n\U0001F600\r\n\U0001F600Reba\r\n\r", false)},
      {"UTF-8", be + EncodeUtf16(u"\U0001F600\U0001F600\r\nK\u00E4the\n", true)},
      {"UTF-8", le + EncodeUtf16(u"a\r\nb", false) + std::string(1, '\0') + "x"},
      {"UTF-8", std::string("a\r\nb\0c\r\nd", 9)},
      {"ISO-8859-1", "K\xE4the\r\nRabe\rReba\n\xC3\xA4rger\r\n"},
      {"ISO-8859-1", "\xC3\xA4\xC3\r\n\xE2\x82\xAC\n\xC3\xA4"},
      {"ISO-8859-1", "\xC3\xA4\r\n\xE2\x82\xAC\r\nRabe"},
      {"ISO-8859-1", std::string("R\0a\0b\0e\0\r\0\n\0", 12)},
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codeset);
    // A piece of 1 MiB is larger than any case, so this load is uncut and serves as the reference.
    // It has to follow SetAnsiCodePage, as the cases without a mark depend on it.
    const Loaded whole = LoadInPieces(c.bytes, size_t{1} << 20);
    for (const int threads : {1, 3}) {
      SetThreadCountForTesting(threads);
      for (size_t piece_size = 1; piece_size <= 7; ++piece_size) {
        for (const bool compact : {false, true}) {
          EXPECT_EQ(whole, LoadInPieces(c.bytes, piece_size, compact))
              << c.codeset << " '" << c.bytes << "', pieces of " << piece_size << ", " << threads
              << " threads" << (compact ? ", compact" : "");
        }
      }
      SetThreadCountForTesting(0);
    }
  }
  SetAnsiCodePage("UTF-8");
}

// The compact load keeps a list one byte per character exactly when it is UTF-8 (with its
// mark, or without one under a UTF-8 code page) of characters below U+0100 only, and the
// list, its encoding and the notes are those of the load into UTF-16.
TEST(TextFile, CompactLoadKeepsLatin1ListsInBytesWithTheSameLines) {
  // Ill-formed bytes become U+FFFD, which does not fit in one byte, so such lists cannot be
  // compact. The overlong C1 BF would give U+007F if its bits were simply joined; it has to be
  // refused for its form, not its value. UTF-16 without a mark stays compact because the NUL after
  // "R" ends the text.
  struct Case {
    const char* name;
    const char* codeset;
    std::string bytes;
    bool compact;
  } cases[] = {
      {"empty", "UTF-8", "", true},
      {"ASCII", "UTF-8", "Rabe\r\nReba\n\nKater\r", true},
      {"umlauts and U+0080 to U+00FF", "UTF-8", "K\xC3\xA4the\n\xC2\x80\xC3\xBF\xC3\x9F\n", true},
      {"mark", "UTF-8", "\xEF\xBB\xBF\xC3\xA4rger\r\nRabe", true},
      {"mark only", "UTF-8", "\xEF\xBB\xBF", true},
      {"NUL ends the list", "UTF-8", std::string("a\r\nb\0c\r\nd", 9), true},
      {"UTF-16 without a mark", "UTF-8", std::string("R\0a\0b\0e\0\r\0\n\0", 12), true},
      {"a character above U+00FF", "UTF-8", "Rabe\n\xE2\x82\xAC\n", false},
      {"one above U+FFFF", "UTF-8", "Rabe\n\xF0\x9F\x98\x80\n", false},
      {"cut sequence at the end", "UTF-8", "Rabe\n\xC3", false},
      {"lead without continuation", "UTF-8", "K\xC3the\n", false},
      {"overlong form", "UTF-8", "\xC1\xBF\n", false},
      {"stray continuation", "UTF-8", "\xA4\n", false},
      {"ill-formed after a mark", "UTF-8",
       "\xEF\xBB\xBF"
       "a\xC3(",
       false},
      {"UTF-16 mark", "UTF-8",
       std::string("\xFF\xFE"
                   "a\0",
                   4),
       false},
      {"single-byte code page", "ISO-8859-1", "K\xE4the\nRabe\n", false},
      {"single-byte code page, UTF-8 bytes", "ISO-8859-1", "K\xC3\xA4the\n", false},
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codeset);
    Loaded wide;
    try {
      wide = LoadInPieces(c.bytes, size_t{1} << 20);
    } catch (const EEncodingError&) {
      // When the wide load raises, the compact one must raise as well, and there is no list left
      // to compare.
      EXPECT_THROW(LoadInPieces(c.bytes, size_t{1} << 20, true), EEncodingError) << c.name;
      EXPECT_FALSE(c.compact) << c.name;
      continue;
    }
    // Starts as the opposite of the expected value, so the check fails if the load does not set
    // it.
    bool is_compact = !c.compact;
    EXPECT_EQ(wide, LoadInPieces(c.bytes, size_t{1} << 20, true, &is_compact)) << c.name;
    EXPECT_EQ(c.compact, is_compact) << c.name;
  }
  SetAnsiCodePage("UTF-8");
}

// The steps of the load that run over the whole input call the hook between their pieces,
// and what it raises ends the step and passes through.
TEST(TextFile, TheHookRunsBetweenThePiecesOfEachStep) {
  struct Stop {};
  // The first ill-formed byte is already the second one here, yet the UTF-8 look is expected to go
  // on through all 16 pieces.
  std::string latin;
  while (latin.size() < (size_t{64} << 10)) latin += "K\xE4the\r\nRabe\n";
  std::string utf8;
  while (utf8.size() < (size_t{64} << 10)) utf8 += "K\xC3\xA4the\r\nRabe\n";
  const std::string utf16 = EncodeUtf16(u"K\u00E4the\r\nRabe\n", false);
  std::string long_utf16;
  while (long_utf16.size() < (size_t{64} << 10)) long_utf16 += utf16;
  // Pack is given no piece size below, so the list itself must be long enough to make at least
  // four calls.
  StringList many;
  for (int k = 0; k < 300000; ++k) many.Add(u"Rabe");
  constexpr size_t kPiece = 4096;
  struct Step {
    const char* name;
    const char* codeset;
    std::function<void(const std::function<void()>&)> run;
    // A lower bound for the calls: 64 KiB in pieces of 4096 bytes make 16. A step may call the
    // hook more often.
    int pieces;
  } steps[] = {
      {"UTF-16 decoding", "UTF-8",
       [&](const std::function<void()>& hook) {
         DecodeUtf16ToBuffer(long_utf16, false, hook, kPiece);
       },
       16},
      {"UTF-8 look", "UTF-8",
       [&](const std::function<void()>& hook) { ExamineUtf8(latin, hook, kPiece); }, 16},
      {"compact decoding", "UTF-8",
       [&](const std::function<void()>& hook) {
         StringList list;
         LoadStringListFromBytes(list, utf8, LoadPieces{hook, kPiece, true});
       },
       16},
      {"packing copy", "UTF-8",
       [&](const std::function<void()>& hook) {
         // Each step runs three times, twice ending in an exception, so it needs a fresh copy
         // every time.
         StringList copy;
         copy.AppendAll(many);
         copy.Pack(hook);
       },
       4},
  };
  // With one thread the calling thread does all pieces, which makes the number of calls
  // repeatable.
  SetThreadCountForTesting(1);
  for (const Step& step : steps) {
    SetAnsiCodePage(step.codeset);
    int total = 0;
    step.run([&] { ++total; });
    EXPECT_GE(total, step.pieces) << step.name;
    for (const int stop_at : {1, step.pieces / 2}) {
      int calls = 0;
      EXPECT_THROW(step.run([&] {
        if (++calls == stop_at) throw Stop();
      }),
                   Stop)
          << step.name;
      // Equality shows that the hook is not called again once it has raised.
      EXPECT_EQ(stop_at, calls) << step.name;
    }
  }
  SetThreadCountForTesting(0);
  SetAnsiCodePage("UTF-8");
}

TEST(TextFile, ByteOrderMarkSelectsTheEncoding) {
  // An odd byte at the end is dropped when whole units precede it: FF FE 61 00 62 gives "a".
  // Literals are broken after a mark where the next letter is a hex digit, since the escape would
  // otherwise swallow it.
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    V lines;
  } cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBF\xC3\xA4\n", TextEncoding::Utf8, {"\xC3\xA4"}},
      {"utf-16le",
       std::string("\xFF\xFE\xE4\0\n\0b\0", 8),
       TextEncoding::Utf16LE,
       {"\xC3\xA4", "b"}},
      {"utf-16be",
       std::string("\xFE\xFF\0\xE4\0\n\0b", 8),
       TextEncoding::Utf16BE,
       {"\xC3\xA4", "b"}},
      {"utf-16 odd byte ignored",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       TextEncoding::Utf16LE,
       {"a"}},
      {"utf-16 NUL ends",
       std::string("\xFF\xFE"
                   "a\0\0\0b\0",
                   8),
       TextEncoding::Utf16LE,
       {"a"}},
      {"mark only", "\xEF\xBB\xBF", TextEncoding::Utf8, {}},
      {"utf-16 mark only", "\xFE\xFF", TextEncoding::Utf16BE, {}},
      {"no mark", "Rabe\n", TextEncoding::Ansi, {"Rabe"}},
      {"short of a mark", "\xEF\xBB", TextEncoding::Ansi, {"\xEF\xBF\xBD"}},
      {"no mark, ill-formed utf-8 is replaced", "a\xC3(\n", TextEncoding::Ansi, {"a\xEF\xBF\xBD("}},
  };
  SetAnsiCodePage("UTF-8");
  for (const Case& c : cases) {
    // No case expects None, so a value that was not written fails the check.
    TextEncoding encoding = TextEncoding::None;
    EXPECT_EQ(c.lines, Lines(c.bytes, &encoding)) << c.name;
    EXPECT_EQ(c.encoding, encoding) << c.name;
  }
}

// Here a mark promises the encoding, so the C3 28 that is merely replaced without a mark raises. A
// single byte after a UTF-16 mark raises too, unlike an odd byte after whole units. No code page
// is set because the marks decide.
TEST(TextFile, MalformedInputAfterAMarkIsRejected) {
  const std::string bad[] = {
      "\xEF\xBB\xBF"
      "a\xC3(",
      "\xEF\xBB\xBF\xED\xA0\x80",  // encoded surrogate
      "\xEF\xBB\xBF\xC0\xAF",
      "\xEF\xBB\xBF"
      "ab\xE2\x82",  // cut at the end
      std::string("\xFF\xFE"
                  "A",
                  3),
      std::string("\xFE\xFF"
                  "A",
                  3),
  };
  for (const std::string& bytes : bad) EXPECT_THROW(DecodeTextBytes(bytes), EEncodingError);
}

// The empty second entry still gets its own CR LF. In UTF-16LE that makes 2 bytes of mark, 2 for
// the letter and 4 for each of two line ends, 12 in all.
TEST(TextFile, SavingWritesMarkAndCrLfPerEncoding) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
  } cases[] = {
      {TextEncoding::Utf8, "\xEF\xBB\xBF\xC3\xA4\r\n\r\n"},
      {TextEncoding::Utf16LE, std::string("\xFF\xFE\xE4\0\r\0\n\0\r\0\n\0", 12)},
      {TextEncoding::Utf16BE, std::string("\xFE\xFF\0\xE4\0\r\0\n\0\r\0\n", 12)},
      {TextEncoding::None, "\xEF\xBB\xBF\xC3\xA4\r\n\r\n"},  // the UTF-8 code page has a mark
  };
  SetAnsiCodePage("UTF-8");
  for (const Case& c : cases) {
    StringList list;
    list.SetEncoding(c.encoding);
    list.Add(u"\u00E4");
    list.Add(u"");
    EXPECT_EQ(c.bytes, EncodeTextBytes(list)) << static_cast<int>(c.encoding);
  }
}

TEST(TextFile, SingleByteCodePageHasNoMarkAndRoundTrips) {
  SetAnsiCodePage("ISO-8859-1");
  StringList list;
  // The decoded text is a temporary that ends with this statement. The list stays usable because
  // SplitLines copies lines that do not come from the list's own storage.
  SplitLines(DecodeTextBytes("K\xE4the\r\n").text, list);
  list.Add(u"\u20AC");  // not in ISO-8859-1: "?", as Windows' conversion writes it
  list.SetEncoding(TextEncoding::Ansi);
  EXPECT_EQ("K\xE4the\r\n?\r\n", EncodeTextBytes(list));
  SetAnsiCodePage("UTF-8");
}

// The plain result for other tools: LF only, no mark whatever the list's encoding; a lone
// surrogate is substituted and counted.
TEST(TextFile, PlainResultHasLineFeedsAndNoMark) {
  // The lone D800 becomes EF BF BD and counts as one substitute, while the pair for U+1F600 is
  // encoded in four bytes and counts as none.
  struct Case {
    std::vector<Text> lines;
    std::string bytes;
    int32_t substituted;
  } cases[] = {
      {{u"Rabe\tREBA", u"T\u00E4bu\tTub\u00E4"},
       "Rabe\tREBA\nT\xC3\xA4"
       "bu\tTub\xC3\xA4\n",
       0},
      {{}, "", 0},
      {{u"a\xD800"
        u"b\tc\U0001F600"},
       "a\xEF\xBF\xBD"
       "b\tc\xF0\x9F\x98\x80\n",
       1},
  };
  SetAnsiCodePage("UTF-8");
  for (const TextEncoding encoding :
       {TextEncoding::Utf8, TextEncoding::Utf16BE, TextEncoding::Ansi}) {
    for (const Case& c : cases) {
      StringList list;
      list.SetEncoding(encoding);
      for (const Text& line : c.lines) list.Add(line);
      // Starts at -1 so that a count of 0 must really be written.
      int32_t substituted = -1;
      EXPECT_EQ(c.bytes, EncodePlainTextBytes(list, substituted));
      EXPECT_EQ(c.substituted, substituted) << c.bytes;
    }
  }
}

// Under a single-byte code page the plain result is in it (POSIX: the locale's codeset),
// and every character it lacks is counted once, a pair of surrogates as one.
TEST(TextFile, PlainResultInASingleByteCodePageCountsSubstitutes) {
  SetAnsiCodePage("ISO-8859-1");
  StringList list;
  // The list's own encoding is set to differ from the code page, to show that it has no influence
  // on the plain result.
  list.SetEncoding(TextEncoding::Utf8);
  list.Add(u"T\u00E4bu\tTub\u00E4");
  list.Add(u"Rabe\u015D\tReba\u015D");
  list.Add(u"x\U0001F600");
  int32_t substituted = -1;
  EXPECT_EQ(
      "T\xE4"
      "bu\tTub\xE4\nRabe?\tReba?\nx?\n",
      EncodePlainTextBytes(list, substituted));
  // Two for the U+015D in each column of the second entry and one for the surrogate pair in the
  // third.
  EXPECT_EQ(3, substituted);
  EXPECT_EQ(u"ISO-8859-1", ToolTextEncodingName());
  SetAnsiCodePage("UTF-8");
  EXPECT_EQ(u"UTF-8", ToolTextEncodingName());
}

// What decoding notices for the warnings: undecodable lines without a mark, the line of
// a NUL that ends the text, UTF-16 without a mark, UTF-8 under a single-byte code page.
TEST(TextFile, DecodingNotesWhatTheWarningsName) {
  // Lines are counted, not bytes: in the ISO-8859-7 case the third line holds two undecodable
  // bytes and counts once, giving 2 with the first line. A U+FFFD properly encoded in the input
  // counts as none, so the decoded text alone cannot supply the number.
  struct Case {
    const char* name;
    const char* codeset;
    std::string bytes;
    int64_t undecodable_lines;
    int64_t nul_line;
    bool looks_utf16;
    bool looks_utf8;
  } cases[] = {
      {"clean", "UTF-8", "Rabe\nReba\n", 0, 0, false, false},
      {"Latin-1 under UTF-8", "UTF-8", "K\xE4the\nTabu\nB\xE4r\n", 2, 0, false, false},
      {"genuine U+FFFD is no fault", "UTF-8", "a\xEF\xBF\xBD\n", 0, 0, false, false},
      {"NUL in line 3", "UTF-8", std::string("a\r\nb\nc\0d\ne", 10), 0, 3, false, false},
      {"UTF-16LE without mark", "UTF-8", std::string("R\0a\0b\0e\0\n\0", 10), 0, 1, true, false},
      {"UTF-16BE without mark", "UTF-8", std::string("\0R\0a\0b\0e\0\n", 10), 0, 1, true, false},
      {"UTF-16 with mark is no guess", "UTF-8", std::string("\xFF\xFER\0\0\0a\0", 8), 0, 1, false,
       false},
      {"UTF-8 under Latin-1", "ISO-8859-1", "K\xC3\xA4the\n", 0, 0, false, true},
      {"Latin-1 under Latin-1", "ISO-8859-1", "K\xE4the\n", 0, 0, false, false},
      {"UTF-8 with mark under Latin-1", "ISO-8859-1", "\xEF\xBB\xBFK\xC3\xA4the\n", 0, 0, false,
       false},
      {"gap of ISO-8859-7", "ISO-8859-7", "a\xD2\nb\nc\xFF\xFF\n", 2, 0, false, false},
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codeset);
    const LoadNotes notes = DecodeTextBytes(c.bytes).notes;
    EXPECT_EQ(c.undecodable_lines, notes.undecodable_lines) << c.name;
    EXPECT_EQ(c.nul_line, notes.nul_line) << c.name;
    EXPECT_EQ(c.looks_utf16, notes.looks_utf16) << c.name;
    EXPECT_EQ(c.looks_utf8, notes.looks_utf8) << c.name;
  }
  SetAnsiCodePage("UTF-8");
}

// Packed files and programs by their first bytes; text that merely starts like one is text.
TEST(TextFile, KindByFirstBytes) {
  // "MZ" and 0x3A filler bytes reach exactly to 0x3C, where the four little-endian bytes 40 00 00
  // 00 give the offset 0x40, the place right behind them where "PE" 00 00 starts.
  std::string pe = "MZ" + std::string(0x3A, 'x') + std::string("\x40\0\0\0PE\0\0", 8);
  std::string pe_elsewhere = pe;
  // An offset of 0x41 points at the "E", so the signature does not match and the bytes count as
  // text.
  pe_elsewhere[0x3C] = '\x41';
  // The MZ case ending in FF FF FF FF gives an offset of 4294967295 in an input of 64 bytes; it
  // must yield kText without a read past the end. "BZh" followed by a line end lacks the block
  // size digit and is text as well.
  const struct {
    std::string bytes;
    FileKind kind;
  } cases[] = {
      {"\x1F\x8B\x08", FileKind::kGzip},
      {"BZh9"
       "1AY&SY",
       FileKind::kBzip2},
      {std::string("\xFD"
                   "7zXZ\0",
                   6),
       FileKind::kXz},
      {"\x28\xB5\x2F\xFD", FileKind::kZstd},
      {"PK\x03\x04", FileKind::kZip},
      {"PK\x05\x06", FileKind::kZip},
      {"\x7F"
       "ELF\x02",
       FileKind::kElf},
      {pe, FileKind::kPe},
      {"", FileKind::kText},
      {"\x1F", FileKind::kText},
      {"BZh\nBZhx\n", FileKind::kText},
      {"PKW\nPKZ\n", FileKind::kText},
      {"ELF\n", FileKind::kText},
      {"MZ\nMaZe\n", FileKind::kText},
      {pe_elsewhere, FileKind::kText},
      {"MZ" + std::string(0x3A, 'x') + "\xFF\xFF\xFF\xFF", FileKind::kText},
      {"\xEF\xBB\xBF"
       "Rabe\n",
       FileKind::kText},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(KindByFirstBytes(c.bytes))) << c.bytes;
  }
}

}  // namespace
}  // namespace rtl
