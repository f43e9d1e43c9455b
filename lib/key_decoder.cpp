#include "lib/key_decoder.h"

#include "rtl/codepage.h"
#include "rtl/utf8.h"

namespace qv::terminal {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr uint16_t kVirtualKeyEscape = 0x1B;

// How a key at the front of the bytes ended up: its length, or "wait for more".
struct Unit {
  size_t length = 0;  // 0: an unfinished prefix that more bytes may complete
  bool escape = false;
  bool character = false;  // otherwise a key without a character
  bool alt = false;        // behind an ESC that made it an Alt combination
};

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

unsigned char At(std::string_view bytes, size_t k) { return static_cast<unsigned char>(bytes[k]); }

// ESC [ then parameter and intermediate bytes (0x20-0x3F) up to a final byte 0x40-0x7E.
Unit ControlSequence(std::string_view bytes, bool settled) {
  size_t k = 2;
  // The Linux console sends its first function keys as ESC [ [ A .. ESC [ [ E.
  // A byte other than a final byte ends it before that byte, as in any sequence: an ESC
  // there starts the next key (or the answer to a cursor query).
  if (k < bytes.size() && bytes[k] == '[') {
    if (k + 1 == bytes.size()) return {settled ? bytes.size() : 0};
    return {InRange(At(bytes, k + 1), 0x40, 0x7E) ? k + 2 : k + 1};
  }
  while (k < bytes.size() && InRange(At(bytes, k), 0x20, 0x3F)) ++k;
  if (k == bytes.size()) return {settled ? k : 0};
  if (InRange(At(bytes, k), 0x40, 0x7E)) return {k + 1};
  // A byte that cannot belong to the sequence ends it; it is decoded on its own.
  return {k};
}

// One key that does not start with ESC: a UTF-8 character or a byte of the code page.
Unit Utf8Character(std::string_view bytes, bool settled);

// ESC alone, or ESC [ / ESC O and their sequence. `alt`: an ESC already came before it, or
// the bytes piled up, so that ESC before another key is the Escape key on its own.
Unit EscapeUnit(std::string_view bytes, bool settled, bool utf8, bool alt) {
  if (bytes.size() == 1) return {settled ? size_t{1} : 0, settled};
  if (bytes[1] == '[') return ControlSequence(bytes, settled);
  if (bytes[1] == 'O') {
    if (bytes.size() == 2) return {settled ? size_t{2} : 0};
    return {InRange(At(bytes, 2), 0x20, 0x7E) ? size_t{3} : size_t{2}};
  }
  if (alt) return {1, true};
  // ESC followed at once by another key is that key with Alt held, as terminals send it:
  // one key press, the key itself (Alt+x gives x, Alt+Escape the Escape key, Alt with an
  // arrow the arrow). Only a lone ESC is the Escape key.
  const std::string_view rest = bytes.substr(1);
  Unit key;
  if (At(rest, 0) == kEsc) {
    key = EscapeUnit(rest, settled, utf8, true);
  } else if (utf8) {
    key = Utf8Character(rest, settled);
  } else {
    key = {1, false, true};
  }
  if (key.length == 0) return {0};
  key.length += 1;
  key.alt = true;
  return key;
}

// One UTF-8 character, or the maximal ill-formed part of one (decoded as U+FFFD).
Unit Utf8Character(std::string_view bytes, bool settled) {
  const unsigned char lead = At(bytes, 0);
  size_t expected = 1;
  if (InRange(lead, 0xC2, 0xDF)) {
    expected = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    expected = 3;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    expected = 4;
  }
  size_t n = 1;
  while (n < expected && n < bytes.size()) {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (n == 1) {  // the second byte excludes overlong forms, surrogates and > U+10FFFF
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (!InRange(At(bytes, n), low, high)) break;
    ++n;
  }
  if (n < expected && n == bytes.size() && !settled) return {0};
  return {n, false, true};
}

void AddCharacters(const rtl::Text& text, std::vector<KeyEvent>& events) {
  // A character outside the BMP arrives as its two surrogate halves, one event each.
  for (char16_t unit : text) events.push_back(KeyEvent{true, 0, unit});
}

}  // namespace

size_t DecodeKeys(std::string_view bytes, bool settled, bool utf8, std::vector<KeyEvent>& events,
                  bool piled_up) {
  size_t done = 0;
  while (done < bytes.size()) {
    const std::string_view rest = bytes.substr(done);
    Unit unit;
    if (At(rest, 0) == kEsc) {
      unit = EscapeUnit(rest, settled, utf8, piled_up);
    } else if (utf8) {
      unit = Utf8Character(rest, settled);
    } else {
      unit = {1, false, true};
    }
    if (unit.length == 0) break;
    if (unit.escape) {
      events.push_back(KeyEvent{true, kVirtualKeyEscape, u'\x1b'});
    } else if (unit.character) {
      const size_t from = unit.alt ? 1 : 0;  // an Alt combination's ESC gives no character
      const std::string_view piece = rest.substr(from, unit.length - from);
      AddCharacters(utf8 ? rtl::DecodeUtf8Lenient(piece) : rtl::DecodeAnsi(piece), events);
    } else {
      events.push_back(KeyEvent{true, 0, 0});
    }
    done += unit.length;
  }
  return done;
}

bool FindCursorReport(std::string_view bytes, size_t from, CursorReport& report) {
  for (size_t start = bytes.find('\x1b', from); start != std::string_view::npos;
       start = bytes.find('\x1b', start + 1)) {
    size_t k = start + 1;
    if (k >= bytes.size() || bytes[k] != '[') continue;
    int32_t numbers[2] = {0, 0};
    bool ok = true;
    for (int part = 0; part < 2 && ok; ++part) {
      const size_t digits = ++k;
      // At most 6 digits: no terminal is that large, and the value cannot overflow.
      while (k < bytes.size() && k - digits < 6 && bytes[k] >= '0' && bytes[k] <= '9') {
        numbers[part] = numbers[part] * 10 + (bytes[k] - '0');
        ++k;
      }
      ok = k > digits && k < bytes.size() && bytes[k] == (part == 0 ? ';' : 'R');
    }
    if (!ok) continue;
    report = CursorReport{start, k + 1 - start, numbers[0], numbers[1]};
    return true;
  }
  return false;
}

}  // namespace qv::terminal
