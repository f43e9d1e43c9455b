#include "lib/key_decoder.h"

#include "rtl/text/codepage.h"
#include "rtl/text/utf8.h"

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

// One UTF-8 character, or the maximal ill-formed part of one (decoded as U+FFFD), by the
// sequence rules of rtl/text/utf8; one cut off by the end of the bytes waits for its rest.
Unit Utf8Character(std::string_view bytes, bool settled) {
  const rtl::Utf8Sequence sequence = rtl::FirstUtf8Sequence(bytes);
  if (sequence.cut_off && !settled) return {0};
  return {sequence.length, false, true};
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

}  // namespace qv::terminal
