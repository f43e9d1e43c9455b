// The terminal's key decoder and its cursor answer search. The terminal hands over its bytes
// in reads of any size, so the keys must come out the same wherever a read ends: decoded
// whole with nothing more to follow, fed in two parts split at every point, and fed byte by
// byte. A cursor answer put between two keys is found where it was put and, taken out as the
// terminal layer takes out a late answer after each read, leaves exactly the keys behind.
//
// Input: one byte of flags (bit 0: UTF-8 keyboard, bit 1: bytes that piled up, bit 2: put a
// cursor answer in), with bit 2 three more bytes (row, column, where), then the key bytes.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/key_decoder.h"

namespace {

using qv::terminal::CursorReport;
using qv::terminal::DecodeKeys;
using qv::terminal::FindCursorReport;
using qv::terminal::KeyEvent;

struct Options {
  bool utf8 = true;
  bool piled_up = false;
};

std::string Describe(const std::vector<KeyEvent>& events) {
  std::string out;
  char event[32];
  for (const KeyEvent& e : events) {
    std::snprintf(event, sizeof event, "%d/%02X/%04X ", e.key_down ? 1 : 0,
                  static_cast<unsigned>(e.virtual_key), static_cast<unsigned>(e.character));
    out += event;
  }
  return out;
}

bool Same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].key_down != b[k].key_down || a[k].virtual_key != b[k].virtual_key ||
        a[k].character != b[k].character) {
      return false;
    }
  }
  return true;
}

// The keys of `bytes` with nothing more to come: everything is decoded.
std::vector<KeyEvent> Whole(std::string_view bytes, const Options& options) {
  std::vector<KeyEvent> events;
  const size_t used = DecodeKeys(bytes, true, options.utf8, events, options.piled_up);
  FUZZ_CHECK(used == bytes.size(), "settled decode left bytes: " + fuzz::Hex(bytes));
  for (const KeyEvent& e : events) FUZZ_CHECK(e.key_down, fuzz::Hex(bytes));
  return events;
}

// Feeds `bytes` in reads that end where `ends` says and a last read with the rest, decoding
// after each read what is complete, as the terminal layer does; with `drop_report` a cursor
// answer is taken out of the queue once it is there whole. Nothing comes after the last read.
std::vector<KeyEvent> Fed(std::string_view bytes, std::vector<size_t> ends, const Options& options,
                          bool drop_report, int& reports_dropped) {
  if (ends.empty() || ends.back() != bytes.size()) ends.push_back(bytes.size());
  std::string queued;
  std::vector<KeyEvent> events;
  size_t from = 0;
  for (size_t end : ends) {
    queued.append(bytes.substr(from, end - from));
    from = end;
    CursorReport report;
    if (drop_report && reports_dropped == 0 && FindCursorReport(queued, 0, report)) {
      queued.erase(report.start, report.length);
      ++reports_dropped;
    }
    const bool last = end == bytes.size();
    const size_t used = DecodeKeys(queued, last, options.utf8, events, options.piled_up);
    FUZZ_CHECK(used <= queued.size(), fuzz::Hex(bytes));
    queued.erase(0, used);
    // What a read leaves queued is the start of one longer key, and only while more may come.
    FUZZ_CHECK(queued.empty() || (!last && (queued[0] == '\x1b' || options.utf8)),
               "left " + fuzz::Hex(queued) + " of " + fuzz::Hex(bytes));
  }
  return events;
}

void CheckSplits(std::string_view bytes, const Options& options,
                 const std::vector<KeyEvent>& expected, bool drop_report) {
  const std::string what = std::string(drop_report ? "with answer " : "") + fuzz::Hex(bytes) +
                           "\nexpected " + Describe(expected);
  for (size_t split = 0; split <= bytes.size(); ++split) {
    int dropped = 0;
    const auto events = Fed(bytes, {split}, options, drop_report, dropped);
    FUZZ_CHECK(Same(events, expected),
               "split at " + std::to_string(split) + ": " + Describe(events) + "\n" + what);
    FUZZ_CHECK(!drop_report || dropped == 1, what);
  }
  std::vector<size_t> each;
  for (size_t end = 1; end <= bytes.size(); ++end) each.push_back(end);
  int dropped = 0;
  const auto events = Fed(bytes, each, options, drop_report, dropped);
  FUZZ_CHECK(Same(events, expected), "byte by byte: " + Describe(events) + "\n" + what);
  FUZZ_CHECK(!drop_report || dropped == 1, what);
}

// A place between two keys: the keys before it and after it decode to the keys of the whole.
bool KeyBoundary(std::string_view keys, size_t at, const Options& options,
                 const std::vector<KeyEvent>& whole) {
  std::vector<KeyEvent> events;
  if (DecodeKeys(keys.substr(0, at), true, options.utf8, events, options.piled_up) != at) {
    return false;
  }
  DecodeKeys(keys.substr(at), true, options.utf8, events, options.piled_up);
  return Same(events, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Options options;
  options.utf8 = (data[0] & 1) != 0;
  options.piled_up = (data[0] & 2) != 0;
  const bool with_report = (data[0] & 4) != 0;
  size_t head = 1;
  int32_t row = 0;
  int32_t column = 0;
  size_t where = 0;
  if (with_report) {
    if (size < 4) return 0;
    row = data[1] + 1;
    column = data[2] * 4 + 1;
    where = data[3];
    head = 4;
  }
  const std::string_view keys(reinterpret_cast<const char*>(data) + head, size - head);

  const std::vector<KeyEvent> expected = Whole(keys, options);
  CheckSplits(keys, options, expected, false);

  CursorReport report;
  if (!with_report || FindCursorReport(keys, 0, report)) return 0;
  // Keys that read as an answer themselves (Shift+F3 is ESC [ 1 ; 2 R) would be taken for
  // it; the terminal layer only expects an answer that it asked for.
  size_t at = where % (keys.size() + 1);
  while (at > 0 && !KeyBoundary(keys, at, options, expected)) --at;
  const std::string answer = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
  const std::string stream =
      std::string(keys.substr(0, at)) + answer + std::string(keys.substr(at));
  FUZZ_CHECK(FindCursorReport(stream, 0, report), fuzz::Hex(stream));
  FUZZ_CHECK(report.start == at && report.length == answer.size() && report.row == row &&
                 report.column == column,
             "answer at " + std::to_string(report.start) + ": " + fuzz::Hex(stream));
  CheckSplits(stream, options, expected, true);
  return 0;
}
