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

// Below this the threads cost more than they save.
constexpr size_t kPieceBytes = size_t{1} << 20;

// Decodes large texts in pieces on all threads. A piece ends just after an ASCII byte,
// which no sequence, well-formed or not, ever holds, so the pieces decode exactly as the
// whole would. Each piece is decoded at its own byte offset in the output, where it
// cannot reach the next, and the pieces are then moved together.
template <class Out>
std::optional<Out> Decode(std::string_view bytes, bool strict,
                          const std::function<void()>& between_pieces = nullptr) {
  // A text is zeroed first; a buffer leaves its units to the threads that decode them.
  Out out;
  out.resize(bytes.size());
  const int threads = ThreadCount();
  if ((threads < 2 && !between_pieces) || bytes.size() < 2 * kPieceBytes) {
    const size_t units = DecodeInto(bytes, out.data(), strict);
    if (units == kFailed) return std::nullopt;
    out.resize(units);
    return out;
  }
  std::vector<size_t> starts = {0};
  for (size_t at = kPieceBytes; at < bytes.size(); at += kPieceBytes) {
    size_t cut = std::max(at, starts.back());
    while (cut < bytes.size() && static_cast<unsigned char>(bytes[cut]) >= 0x80) ++cut;
    if (cut >= bytes.size()) break;
    starts.push_back(cut + 1);
  }
  if (starts.back() >= bytes.size()) starts.pop_back();
  starts.push_back(bytes.size());
  const int pieces = static_cast<int>(starts.size() - 1);
  std::vector<size_t> units(static_cast<size_t>(pieces));
  ForEachPiece(
      pieces,
      [&](int piece) {
        const size_t begin = starts[static_cast<size_t>(piece)];
        const size_t end = starts[static_cast<size_t>(piece) + 1];
        units[static_cast<size_t>(piece)] =
            DecodeInto(bytes.substr(begin, end - begin), out.data() + begin, strict);
      },
      between_pieces);
  size_t length = 0;
  for (int piece = 0; piece < pieces; ++piece) {
    const size_t n = units[static_cast<size_t>(piece)];
    if (n == kFailed) return std::nullopt;
    const size_t begin = starts[static_cast<size_t>(piece)];
    if (begin != length)
      std::memmove(out.data() + length, out.data() + begin, n * sizeof(char16_t));
    length += n;
  }
  out.resize(length);
  return out;
}

}  // namespace

std::optional<Text> DecodeUtf8Strict(std::string_view bytes) { return Decode<Text>(bytes, true); }

Text DecodeUtf8Lenient(std::string_view bytes) { return *Decode<Text>(bytes, false); }

std::optional<UnitBuffer> DecodeUtf8StrictToBuffer(std::string_view bytes,
                                                   const std::function<void()>& between_pieces) {
  return Decode<UnitBuffer>(bytes, true, between_pieces);
}

UnitBuffer DecodeUtf8LenientToBuffer(std::string_view bytes,
                                     const std::function<void()>& between_pieces) {
  return *Decode<UnitBuffer>(bytes, false, between_pieces);
}

std::string EncodeUtf8(TextView text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t k = 0; k < text.size(); ++k) {
    uint32_t cp = text[k];
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
        text[k + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[k + 1] - 0xDC00);
      ++k;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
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
    const bool paired = k > 0 && text[k - 1] >= 0xD800 && text[k - 1] <= 0xDBFF;
    if (c >= 0xDC80 && c <= 0xDCFF && !paired) {
      out += EncodeUtf8(text.substr(start, k - start));
      out.push_back(static_cast<char>(c - 0xDC00));
      start = k + 1;
    }
  }
  out += EncodeUtf8(text.substr(start));
  return out;
}

Utf8Facts ExamineUtf8(std::string_view bytes) {
  Utf8Facts facts;
  int64_t line = 0;
  int64_t last_bad_line = -1;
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
      if (line != last_bad_line) {
        ++facts.ill_formed_lines;
        last_bad_line = line;
      }
    } else {
      facts.multi_byte = true;
    }
    pos += length;
  }
  return facts;
}

}  // namespace rtl
