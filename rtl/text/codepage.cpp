/*
 * Converts between UTF-16 bytes and text in either byte order, and counts surrogates without a
 * partner. Both decoders share one loop over byte pairs; the buffer variant runs it on separate
 * pieces in parallel. Nothing here checks pairing while converting, so lone halves pass through
 * unchanged and only the count reveals them.
 */
#include "rtl/text/codepage.h"

#include "rtl/threads/threads.h"

namespace rtl {
namespace {

// `out` must have room for half as many units as there are bytes.
void DecodeUtf16Into(std::string_view bytes, bool big_endian, char16_t* out) {
  const size_t units = bytes.size() / 2;
  for (size_t k = 0; k < units; ++k) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended and spoiling
    // the other half.
    const auto b0 = static_cast<unsigned char>(bytes[2 * k]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * k + 1]);
    out[k] = static_cast<char16_t>(big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
}

}  // namespace

Text DecodeUtf16(std::string_view bytes, bool big_endian) {
  Text out(bytes.size() / 2, u'\0');
  DecodeUtf16Into(bytes, big_endian, out.data());
  return out;
}

UnitBuffer DecodeUtf16ToBuffer(std::string_view bytes, bool big_endian,
                               const std::function<void()>& between_pieces, size_t piece_size) {
  // Each unit is decoded alone (a pair's halves too), so a piece may end at any unit.
  const size_t units = bytes.size() / 2;
  UnitBuffer out(units);
  // Pieces are counted in units: 1048576 bytes make 524288. Each writes only its own range of
  // `out`, already in its final place, so the joining step is empty.
  RunPiecewise(
      units, PieceCut{piece_size / 2},
      [&](const Piece& piece) {
        DecodeUtf16Into(bytes.substr(2 * piece.begin, 2 * piece.Size()), big_endian,
                        out.data() + piece.begin);
      },
      [](const Piece&) {}, between_pieces);
  return out;
}

std::string EncodeUtf16(TextView text, bool big_endian) {
  std::string out(text.size() * 2, '\0');
  for (size_t k = 0; k < text.size(); ++k) {
    const char hi = static_cast<char>(text[k] >> 8);
    const char lo = static_cast<char>(text[k] & 0xFF);
    out[2 * k] = big_endian ? hi : lo;
    out[2 * k + 1] = big_endian ? lo : hi;
  }
  return out;
}

int32_t CountLoneSurrogates(TextView text) {
  int32_t lone = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    // In D835 D835 DC00 the first unit counts as lone and the other two form a pair, giving 1.
    if (IsHighSurrogate(c) && k + 1 < text.size() && IsLowSurrogate(text[k + 1])) {
      ++k;  // a pair: one character
    } else if (IsSurrogate(c)) {
      ++lone;
    }
  }
  return lone;
}

}  // namespace rtl
