#include "rtl/text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rtl/threads/threads.h"

namespace rtl {
namespace {

// Decodes one sequence at bytes[pos]. Returns the code point, or -1 for an ill-formed
// sequence; in both cases *length receives the bytes consumed (the maximal subpart for an
// ill-formed sequence, at least 1).
int32_t NextCodePoint(std::string_view bytes, size_t pos, size_t* length) {
  const auto byte_at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  const uint8_t b0 = byte_at(pos);
  *length = 1;
  if (b0 < 0x80) return b0;
  int trail_count;
  int32_t value;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    trail_count = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    trail_count = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    trail_count = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= trail_count; ++k) {
    if (pos + k >= bytes.size()) return -1;
    const uint8_t b = byte_at(pos + k);
    if (b < low || b > high) return -1;
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (b & 0x3F);
    *length = k + 1;
  }
  return value;
}

void AppendCodePoint(int32_t cp, Text& out) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

Utf8Sequence FirstUtf8Sequence(std::string_view bytes) {
  Utf8Sequence sequence;
  const int32_t cp = NextCodePoint(bytes, 0, &sequence.length);
  sequence.well_formed = cp >= 0;
  // Every byte after a valid lead passed its range check: the end of the bytes cut it off.
  const auto lead = static_cast<uint8_t>(bytes[0]);
  sequence.cut_off = cp < 0 && lead >= 0xC2 && lead <= 0xF4 && sequence.length == bytes.size();
  return sequence;
}

namespace {

constexpr size_t kFailed = static_cast<size_t>(-1);

// Decodes `bytes` into `out`, which has room for bytes.size() units (no sequence gives
// more units than it has bytes). Returns the number of units, or kFailed when `strict` and
// a sequence is ill-formed; otherwise each maximal ill-formed subpart becomes one U+FFFD.
size_t DecodeInto(std::string_view bytes, char16_t* out, bool strict) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  char16_t* o = out;
  size_t pos = 0;
  while (pos < n) {
    // Word lists are mostly ASCII: eight bytes at a time while they are.
    while (pos + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + pos, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      for (int k = 0; k < 8; ++k) o[k] = p[pos + k];
      o += 8;
      pos += 8;
    }
    if (pos >= n) break;
    if (p[pos] < 0x80) {
      *o++ = p[pos++];
      continue;
    }
    size_t length;
    int32_t cp = NextCodePoint(bytes, pos, &length);
    if (cp < 0) {
      if (strict) return kFailed;
      cp = 0xFFFD;
    }
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    pos += length;
  }
  return static_cast<size_t>(o - out);
}

// A piece ends just after an ASCII byte, which no sequence, well-formed or not, ever
// holds, so the pieces decode exactly as the whole would.
size_t AfterAsciiByte(std::string_view bytes, size_t at) {
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= 0x80) ++at;
  return at < bytes.size() ? at + 1 : bytes.size();
}

// Decodes in pieces on all threads. Each piece is decoded at its own byte offset in the
// output, where it cannot reach the next, and the pieces are then moved together.
template <class Out>
std::optional<Out> Decode(std::string_view bytes, bool strict,
                          const std::function<void()>& between_pieces = nullptr,
                          size_t piece_size = kDecodePieceBytes) {
  // A text is zeroed first; a buffer leaves its units to the threads that decode them.
  Out out;
  out.resize(bytes.size());
  size_t length = 0;
  bool failed = false;
  RunPiecewise(
      bytes.size(), PieceCut{piece_size, [bytes](size_t at) { return AfterAsciiByte(bytes, at); }},
      [&](const Piece& piece) {
        return DecodeInto(bytes.substr(piece.begin, piece.Size()), out.data() + piece.begin,
                          strict);
      },
      [&](const Piece& piece, size_t units) {
        if (failed || units == kFailed) {
          failed = true;
          return;
        }
        if (piece.begin != length) {
          std::memmove(out.data() + length, out.data() + piece.begin, units * sizeof(char16_t));
        }
        length += units;
      },
      between_pieces);
  if (failed) return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace

std::optional<Text> DecodeUtf8Strict(std::string_view bytes) { return Decode<Text>(bytes, true); }

Text DecodeUtf8Lenient(std::string_view bytes) { return *Decode<Text>(bytes, false); }

std::optional<UnitBuffer> DecodeUtf8StrictToBuffer(std::string_view bytes,
                                                   const std::function<void()>& between_pieces,
                                                   size_t piece_size) {
  return Decode<UnitBuffer>(bytes, true, between_pieces, piece_size);
}

UnitBuffer DecodeUtf8LenientToBuffer(std::string_view bytes,
                                     const std::function<void()>& between_pieces,
                                     size_t piece_size) {
  return *Decode<UnitBuffer>(bytes, false, between_pieces, piece_size);
}

std::string EncodeUtf8(TextView text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t k = 0; k < text.size(); ++k) {
    uint32_t cp = text[k];
    if (IsHighSurrogate(text[k]) && k + 1 < text.size() && IsLowSurrogate(text[k + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[k + 1] - 0xDC00);
      ++k;
    } else if (IsSurrogate(text[k])) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

Text DecodeUtf8Escaped(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t length;
    const int32_t cp = NextCodePoint(bytes, pos, &length);
    if (cp < 0) {  // only this byte is escaped; the next one may start a valid sequence
      out.push_back(static_cast<char16_t>(0xDC00 + static_cast<uint8_t>(bytes[pos])));
      ++pos;
      continue;
    }
    AppendCodePoint(cp, out);
    pos += length;
  }
  return out;
}

std::string EncodeUtf8Escaped(TextView text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    const bool paired = k > 0 && IsHighSurrogate(text[k - 1]);
    if (c >= 0xDC80 && c <= 0xDCFF && !paired) {
      out += EncodeUtf8(text.substr(start, k - start));
      out.push_back(static_cast<char>(c - 0xDC00));
      start = k + 1;
    }
  }
  out += EncodeUtf8(text.substr(start));
  return out;
}

namespace {

// What ExamineUtf8 finds in one piece, its lines numbered from 0 at the piece's start.
struct PieceFacts {
  Utf8Facts facts;
  int64_t line_ends = 0;
  int64_t first_bad_line = -1;
  int64_t last_bad_line = -1;
};

PieceFacts ExamineUtf8Piece(std::string_view bytes) {
  PieceFacts piece;
  Utf8Facts& facts = piece.facts;
  int64_t line = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[pos]);
    if (b < 0x80) {
      if (b == '\n' || (b == '\r' && (pos + 1 >= bytes.size() || bytes[pos + 1] != '\n'))) {
        ++line;
      }
      ++pos;
      continue;
    }
    size_t length;
    const int32_t cp = NextCodePoint(bytes, pos, &length);
    if (cp < 0) {
      facts.ill_formed = true;
      if (line != piece.last_bad_line) {
        ++facts.ill_formed_lines;
        if (piece.first_bad_line < 0) piece.first_bad_line = line;
        piece.last_bad_line = line;
      }
    } else {
      facts.multi_byte = true;
    }
    pos += length;
  }
  piece.line_ends = line;
  return piece;
}

// A piece of the look ends just after an ASCII byte other than CR, so that neither a
// sequence nor a CR LF is cut.
size_t AfterAsciiByteButCr(std::string_view bytes, size_t at) {
  while (at < bytes.size() &&
         (static_cast<unsigned char>(bytes[at]) >= 0x80 || bytes[at] == '\r')) {
    ++at;
  }
  return at < bytes.size() ? at + 1 : bytes.size();
}

}  // namespace

Utf8Facts ExamineUtf8(std::string_view bytes, const std::function<void()>& between_pieces,
                      size_t piece_size) {
  Utf8Facts facts;
  int64_t lines_before = 0;
  int64_t last_bad_line = -1;
  RunPiecewise(
      bytes.size(),
      PieceCut{piece_size, [bytes](size_t at) { return AfterAsciiByteButCr(bytes, at); }},
      [&](const Piece& piece) { return ExamineUtf8Piece(bytes.substr(piece.begin, piece.Size())); },
      [&](const Piece&, const PieceFacts& piece) {
        facts.ill_formed = facts.ill_formed || piece.facts.ill_formed;
        facts.multi_byte = facts.multi_byte || piece.facts.multi_byte;
        facts.ill_formed_lines += piece.facts.ill_formed_lines;
        // A line that runs on from the piece before is counted once.
        if (piece.first_bad_line == 0 && last_bad_line == lines_before) --facts.ill_formed_lines;
        if (piece.last_bad_line >= 0) last_bad_line = lines_before + piece.last_bad_line;
        lines_before += piece.line_ends;
      },
      between_pieces);
  return facts;
}

}  // namespace rtl
