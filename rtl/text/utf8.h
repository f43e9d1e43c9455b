// UTF-8 <-> UTF-16 conversion, independent of any platform library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/memory/bulk_vector.h"
#include "rtl/text/text.h"

namespace rtl {

// Strict decoding: nullopt when any sequence is ill-formed (overlong forms, encoded
// surrogates, values above U+10FFFF, stray or missing continuation bytes).
std::optional<Text> DecodeUtf8Strict(std::string_view bytes);

// Lenient decoding: every maximal ill-formed subpart becomes one U+FFFD.
Text DecodeUtf8Lenient(std::string_view bytes);

// The bytes a piece of the piecewise decoding and looking below takes (at least): a few
// hundredths of a second of work at most.
constexpr size_t kDecodePieceBytes = size_t{1} << 20;

// The same into a buffer whose units are written once: for the large texts of lists,
// decoded in pieces of `piece_size` bytes on all threads (the result never depends on the
// piece size). `between_pieces`, when given, is called on the calling thread after each
// piece it decoded (also on one thread); what it raises ends the decoding and passes
// through.
std::optional<UnitBuffer> DecodeUtf8StrictToBuffer(
    std::string_view bytes, const std::function<void()>& between_pieces = nullptr,
    size_t piece_size = kDecodePieceBytes);
UnitBuffer DecodeUtf8LenientToBuffer(std::string_view bytes,
                                     const std::function<void()>& between_pieces = nullptr,
                                     size_t piece_size = kDecodePieceBytes);

// The first sequence of `bytes` (not empty) by the rules of the decoders above: its length
// (for an ill-formed one the maximal ill-formed subpart, at least 1), and whether it is cut
// off: the bytes end inside a sequence whose bytes so far are all well-formed, so that more
// bytes may complete it.
struct Utf8Sequence {
  size_t length = 1;
  bool well_formed = false;
  bool cut_off = false;
};
Utf8Sequence FirstUtf8Sequence(std::string_view bytes);

// Encodes UTF-16 as UTF-8; a lone surrogate is written as U+FFFD.
std::string EncodeUtf8(TextView text);

// File names: bytes that are no valid UTF-8 survive the trip through a text. Decoding
// turns each byte of an ill-formed sequence into the lone low surrogate U+DC00 + byte
// (U+DC80..U+DCFF); encoding turns such a lone surrogate back into its byte. Every byte
// string decodes and encodes back to itself.
Text DecodeUtf8Escaped(std::string_view bytes);
std::string EncodeUtf8Escaped(TextView text);

// What a look at bytes that are meant to be UTF-8 shows: whether any sequence is
// ill-formed, how many lines hold one (lines end at LF, CR or CR LF), and whether a
// well-formed sequence of two or more bytes occurs.
struct Utf8Facts {
  bool ill_formed = false;
  int64_t ill_formed_lines = 0;
  bool multi_byte = false;
};
// Looks in pieces as the decoding does, `between_pieces` and `piece_size` as there.
Utf8Facts ExamineUtf8(std::string_view bytes, const std::function<void()>& between_pieces = nullptr,
                      size_t piece_size = kDecodePieceBytes);

}  // namespace rtl
