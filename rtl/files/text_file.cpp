#include "rtl/files/text_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "rtl/files/file_io.h"
#include "rtl/files/standard_streams.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/utf8.h"
#include "rtl/threads/threads.h"

namespace rtl {
namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// UTF-16 without a mark: in a sample from the start, NUL fills at least a third of the
// even or of the odd byte positions (ASCII letters in UTF-16 have a NUL beside each).
bool LooksLikeUtf16(std::string_view bytes) {
  const size_t sample = std::min<size_t>(bytes.size(), 4096) & ~size_t{1};
  if (sample < 4) return false;
  size_t nul[2] = {0, 0};
  for (size_t k = 0; k < sample; ++k) {
    if (bytes[k] == '\0') ++nul[k & 1];
  }
  const size_t slots = sample / 2;
  return std::max(nul[0], nul[1]) * 3 >= slots;
}

// The first position of `unit` in `text`, or Text::npos. A list has millions of units:
// four are tested at once, by the test for a zero 16-bit lane of their XOR with `unit`.
size_t FindUnit(TextView text, char16_t unit) {
  constexpr uint64_t kLows = 0x0001000100010001ULL;
  constexpr uint64_t kHighs = 0x8000800080008000ULL;
  const uint64_t pattern = kLows * unit;
  size_t k = 0;
  for (; k + 8 <= text.size(); k += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, text.data() + k, sizeof a);
    std::memcpy(&b, text.data() + k + 4, sizeof b);
    a ^= pattern;
    b ^= pattern;
    if ((((a - kLows) & ~a) | ((b - kLows) & ~b)) & kHighs) break;
  }
  for (; k < text.size(); ++k) {
    if (text[k] == unit) return k;
  }
  return Text::npos;
}

template <class View>
int64_t LineOf(View text, size_t position) {
  int64_t line = 1;
  for (size_t k = 0; k < position; ++k) {
    if (text[k] == u'\n' || (text[k] == u'\r' && (k + 1 >= position || text[k + 1] != u'\n'))) {
      ++line;
    }
  }
  return line;
}

// The number of distinct lines in which the sorted byte offsets fall.
int64_t LinesWithOffsets(std::string_view bytes, const std::vector<size_t>& offsets) {
  int64_t lines = 0;
  int64_t line = 0;
  int64_t last = -1;
  size_t k = 0;
  for (const size_t offset : offsets) {
    for (; k < offset && k < bytes.size(); ++k) {
      if (bytes[k] == '\n' ||
          (bytes[k] == '\r' && (k + 1 >= bytes.size() || bytes[k + 1] != '\n'))) {
        ++line;
      }
    }
    if (line != last) {
      ++lines;
      last = line;
    }
  }
  return lines;
}

}  // namespace

namespace {

// FindUnit over the whole text in pieces, as the decoding.
size_t FindUnitInPieces(TextView text, char16_t unit, const LoadPieces& pieces) {
  size_t found = Text::npos;
  RunPiecewise(
      text.size(), PieceCut{pieces.piece_size},
      [text, unit](const Piece& piece) {
        const size_t at = FindUnit(text.substr(piece.begin, piece.Size()), unit);
        return at == Text::npos ? at : piece.begin + at;
      },
      [&found](const Piece&, size_t at) { found = std::min(found, at); }, pieces.between_pieces);
  return found;
}

// True when a byte of `bytes` is 0x80 or above; looked at in pieces, as the decoding.
bool AnyHighByte(std::string_view bytes, const LoadPieces& pieces) {
  bool any = false;
  RunPiecewise(
      bytes.size(), PieceCut{pieces.piece_size},
      [bytes](const Piece& piece) {
        const std::string_view part = bytes.substr(piece.begin, piece.Size());
        return std::any_of(part.begin(), part.end(),
                           [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
      },
      [&any](const Piece&, bool high) { any = any || high; }, pieces.between_pieces);
  return any;
}

// DecodeTextBytes into a buffer: a list keeps it as its storage. The work is done in
// pieces as `pieces` says.
TextEncoding DecodeToBuffer(std::string_view bytes, UnitBuffer& text, LoadNotes& notes,
                            const LoadPieces& pieces) {
  const std::function<void()>& between_pieces = pieces.between_pieces;
  const size_t piece_size = pieces.piece_size;
  TextEncoding encoding = TextEncoding::Ansi;
  if (StartsWith(bytes, kUtf8Mark)) {
    encoding = TextEncoding::Utf8;
    std::optional<UnitBuffer> decoded =
        DecodeUtf8StrictToBuffer(bytes.substr(kUtf8Mark.size()), between_pieces, piece_size);
    if (!decoded) throw EEncodingError(u"Ungültige UTF-8-Bytefolge");
    text = std::move(*decoded);
  } else if (StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark)) {
    const bool big_endian = StartsWith(bytes, kUtf16BeMark);
    encoding = big_endian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    const std::string_view rest = bytes.substr(2);
    if (rest.size() == 1) throw EEncodingError(u"Unvollständige UTF-16-Codeeinheit");
    text = DecodeUtf16ToBuffer(rest, big_endian, between_pieces, piece_size);
  } else if (AnsiIsUtf8()) {
    text = DecodeUtf8LenientToBuffer(bytes, between_pieces, piece_size);
    // U+FFFD in the text is where the look at the bytes is worth its time.
    if (FindUnitInPieces(TextView(text.data(), text.size()), u'\uFFFD', pieces) != Text::npos) {
      notes.undecodable_lines = ExamineUtf8(bytes, between_pieces, piece_size).ill_formed_lines;
    }
  } else {
    std::vector<size_t> bad_offsets;
    text =
        DecodeAnsiNotingToBuffer(bytes, bad_offsets, size_t{1} << 20, between_pieces, piece_size);
    notes.undecodable_lines = LinesWithOffsets(bytes, bad_offsets);
    if (AnyHighByte(bytes, pieces)) {
      const Utf8Facts facts = ExamineUtf8(bytes, between_pieces, piece_size);
      notes.looks_utf8 = !facts.ill_formed && facts.multi_byte;
    }
  }
  if (between_pieces) between_pieces();
  const TextView view(text.data(), text.size());
  const size_t nul = FindUnitInPieces(view, u'\0', pieces);
  if (nul != Text::npos) {
    notes.nul_line = LineOf(view, nul);
    notes.looks_utf16 = encoding == TextEncoding::Ansi && LooksLikeUtf16(bytes);
    text.resize(nul);
  }
  return encoding;
}

// The end of the run of whole 8-byte groups of ASCII bytes in bytes[k, end).
size_t AsciiGroupsEnd(std::string_view bytes, size_t k, size_t end) {
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  for (; k + 8 <= end; k += 8) {
    uint64_t eight;
    std::memcpy(&eight, bytes.data() + k, sizeof eight);
    if ((eight & kHighs) != 0) break;
  }
  return k;
}

// UTF-8 whose characters all lie below U+0100 (ASCII bytes, and C2 or C3 each followed by
// one continuation byte) decoded to one byte per character, or nothing when the bytes are
// anything else. Two passes in pieces: the first checks and counts the two-byte sequences,
// which says where each piece's characters go, the second decodes. A piece never begins
// with a continuation byte, so that no sequence is cut.
std::optional<Latin1Buffer> DecodeLatin1Utf8(std::string_view bytes, const LoadPieces& pieces) {
  const auto is_continuation = [](char b) {
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
  };
  const PieceCut cut{pieces.piece_size, [bytes, is_continuation](size_t at) {
                       while (at < bytes.size() && is_continuation(bytes[at])) ++at;
                       return at;
                     }};
  struct Look {
    bool latin1 = true;
    size_t pairs = 0;
  };
  std::vector<size_t> starts;  // where each piece's characters go
  bool latin1 = true;
  size_t characters = 0;
  RunPiecewise(
      bytes.size(), cut,
      [&](const Piece& piece) {
        Look look;
        for (size_t k = AsciiGroupsEnd(bytes, piece.begin, piece.end); k < piece.end;
             k = AsciiGroupsEnd(bytes, k, piece.end)) {
          const auto b = static_cast<unsigned char>(bytes[k]);
          if (b < 0x80) {
            ++k;
          } else if ((b == 0xC2 || b == 0xC3) && k + 1 < piece.end &&
                     is_continuation(bytes[k + 1])) {
            ++look.pairs;
            k += 2;
          } else {
            look.latin1 = false;
            break;
          }
        }
        return look;
      },
      [&](const Piece& piece, Look look) {
        latin1 = latin1 && look.latin1;
        starts.push_back(characters);
        characters += piece.Size() - look.pairs;
      },
      pieces.between_pieces);
  if (!latin1) return std::nullopt;
  Latin1Buffer text(characters);
  RunPiecewise(
      bytes.size(), cut,
      [&](const Piece& piece) {
        char8_t* to = text.data() + starts[static_cast<size_t>(piece.index)];
        size_t k = piece.begin;
        while (k < piece.end) {
          const size_t ascii_end = AsciiGroupsEnd(bytes, k, piece.end);
          std::memcpy(to, bytes.data() + k, ascii_end - k);
          to += ascii_end - k;
          k = ascii_end;
          if (k == piece.end) break;
          const auto b = static_cast<unsigned char>(bytes[k]);
          if (b < 0x80) {
            *to++ = static_cast<char8_t>(b);
            ++k;
          } else {
            const auto next = static_cast<unsigned char>(bytes[k + 1]);
            *to++ = static_cast<char8_t>((b & 0x1F) << 6 | (next & 0x3F));
            k += 2;
          }
        }
      },
      [](const Piece&) {}, pieces.between_pieces);
  return text;
}

// The first NUL of `text`, or npos; looked for in pieces, as the decoding.
size_t FindNulInPieces(Latin1View text, const LoadPieces& pieces) {
  size_t found = Latin1View::npos;
  RunPiecewise(
      text.size(), PieceCut{pieces.piece_size},
      [text](const Piece& piece) {
        const void* at = std::memchr(text.data() + piece.begin, 0, piece.Size());
        return at == nullptr ? Latin1View::npos
                             : static_cast<size_t>(static_cast<const char8_t*>(at) - text.data());
      },
      [&found](const Piece&, size_t at) { found = std::min(found, at); }, pieces.between_pieces);
  return found;
}

// The compact decoding for DecodeToBuffer's UTF-8 cases (the UTF-8 mark, or no mark under
// a UTF-8 code page) when every character lies below U+0100: the same characters and the
// same notes as the decoding into UTF-16, one byte each. False, with nothing decoded,
// for any other list.
bool DecodeCompact(std::string_view bytes, Latin1Buffer& text, TextEncoding& encoding,
                   LoadNotes& notes, const LoadPieces& pieces) {
  std::string_view rest;
  if (StartsWith(bytes, kUtf8Mark)) {
    encoding = TextEncoding::Utf8;
    rest = bytes.substr(kUtf8Mark.size());
  } else if (AnsiIsUtf8()) {
    // Without a mark: the UTF-16 marks are no UTF-8 below U+0100, so they fail the look.
    encoding = TextEncoding::Ansi;
    rest = bytes;
  } else {
    return false;
  }
  std::optional<Latin1Buffer> decoded = DecodeLatin1Utf8(rest, pieces);
  if (!decoded) return false;
  // Well-formed: no U+FFFD, so no undecodable line to count.
  text = std::move(*decoded);
  if (pieces.between_pieces) pieces.between_pieces();
  const Latin1View view(text.data(), text.size());
  const size_t nul = FindNulInPieces(view, pieces);
  if (nul != Latin1View::npos) {
    notes.nul_line = LineOf(view, nul);
    notes.looks_utf16 = encoding == TextEncoding::Ansi && LooksLikeUtf16(bytes);
    text.resize(nul);
  }
  return true;
}

}  // namespace

FileKind KindByFirstBytes(std::string_view bytes) {
  const auto starts = [bytes](std::string_view magic) { return StartsWith(bytes, magic); };
  using namespace std::string_view_literals;
  if (starts("\x1F\x8B"sv)) return FileKind::kGzip;
  if (starts("BZh"sv) && bytes.size() > 3 && bytes[3] >= '1' && bytes[3] <= '9') {
    return FileKind::kBzip2;
  }
  if (starts("\xFD"
             "7zXZ\0"sv))
    return FileKind::kXz;
  if (starts("\x28\xB5\x2F\xFD"sv)) return FileKind::kZstd;
  if (starts("PK\x03\x04"sv) || starts("PK\x05\x06"sv) || starts("PK\x07\x08"sv)) {
    return FileKind::kZip;
  }
  if (starts("\x7F"
             "ELF"sv))
    return FileKind::kElf;
  if (starts("MZ"sv) && bytes.size() >= 0x40) {
    const auto byte = [bytes](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]));
    };
    const uint32_t header = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
    if (header <= bytes.size() - 4 && bytes.substr(header, 4) == "PE\0\0"sv) return FileKind::kPe;
  }
  return FileKind::kText;
}

DecodedText DecodeTextBytes(std::string_view bytes, const LoadPieces& pieces) {
  DecodedText result;
  UnitBuffer text;
  result.encoding = DecodeToBuffer(bytes, text, result.notes, pieces);
  result.text.assign(text.begin(), text.end());
  return result;
}

namespace {

// The lines of text[begin, end) as parts of `text`; the last one needs no line end.
template <class Unit>
void AppendLineSpans(std::basic_string_view<Unit> text, size_t begin, size_t end,
                     BulkVector<StringList::Span>& spans) {
  const auto span = [](size_t start, size_t length) {
    return length == 0
               ? StringList::Span{0, 0}
               : StringList::Span{static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
  };
  // Eight bytes of units are tested at once for one below U+000E, which CR and LF are:
  // most words are passed without looking at each unit.
  constexpr size_t kLanes = sizeof(uint64_t) / sizeof(Unit);
  constexpr uint64_t kLows = sizeof(Unit) == 1 ? 0x0101010101010101ULL : 0x0001000100010001ULL;
  constexpr uint64_t kHighs = kLows << (8 * sizeof(Unit) - 1);
  size_t start = begin;
  size_t k = begin;
  while (k < end) {
    while (k + kLanes <= end) {
      uint64_t units;
      std::memcpy(&units, text.data() + k, sizeof units);
      if (((units - kLows * 0x0E) & ~units & kHighs) != 0) break;
      k += kLanes;
    }
    if (k >= end) break;
    const Unit c = text[k];
    if (c != Unit{'\r'} && c != Unit{'\n'}) {
      ++k;
      continue;
    }
    spans.push_back(span(start, k - start));
    k += (c == Unit{'\r'} && k + 1 < end && text[k + 1] == Unit{'\n'}) ? 2 : 1;
    start = k;
  }
  if (start < end) spans.push_back(span(start, end - start));
}

}  // namespace

namespace {

// The lines of `text` as its parts, in pieces of the text. A piece ends just after a line
// feed, so that no line and no CR LF is cut, and the pieces' lines in order are the lines.
template <class Unit>
std::vector<BulkVector<StringList::Span>> LineSpans(std::basic_string_view<Unit> text,
                                                    const std::function<void()>& between_pieces,
                                                    size_t piece_size) {
  std::vector<BulkVector<StringList::Span>> spans;
  RunPiecewise(
      text.size(),
      PieceCut{piece_size,
               [text](size_t at) {
                 const size_t feed = text.find(Unit{'\n'}, at);
                 return feed == text.npos ? text.size() : feed + 1;
               }},
      [text](const Piece& piece) {
        BulkVector<StringList::Span> piece_spans;
        piece_spans.reserve(piece.Size() / 8);
        AppendLineSpans(text, piece.begin, piece.end, piece_spans);
        return piece_spans;
      },
      [&spans](const Piece&, BulkVector<StringList::Span>&& piece_spans) {
        spans.push_back(std::move(piece_spans));
      },
      between_pieces);
  return spans;
}

// The lines of the list's own storage, compact or not, as its entries.
void SplitOwnStorage(StringList& list, const std::function<void()>& between_pieces,
                     size_t piece_size) {
  std::vector<BulkVector<StringList::Span>> spans =
      list.IsCompact() ? LineSpans(list.CompactStorage(), between_pieces, piece_size)
                       : LineSpans(list.Storage(), between_pieces, piece_size);
  size_t lines = static_cast<size_t>(list.Count());
  for (const auto& piece : spans) lines += piece.size();
  list.Reserve(lines);
  for (auto& piece : spans) {
    list.AddSpans(piece);
    BulkVector<StringList::Span>().swap(piece);
  }
}

}  // namespace

void SplitLines(TextView text, StringList& list, const std::function<void()>& between_pieces,
                size_t piece_size) {
  // When `text` is the list's storage, the entries refer to it; otherwise the lines are
  // copied in.
  const TextView storage = list.Storage();
  if (!list.IsCompact() && text.data() == storage.data() && text.size() == storage.size()) {
    SplitOwnStorage(list, between_pieces, piece_size);
    return;
  }
  const std::vector<BulkVector<StringList::Span>> spans =
      LineSpans(text, between_pieces, piece_size);
  size_t lines = static_cast<size_t>(list.Count());
  for (const auto& piece : spans) lines += piece.size();
  list.Reserve(lines);
  for (const auto& piece : spans) {
    for (const StringList::Span& s : piece) list.Add(text.substr(s.offset, s.length));
  }
}

namespace {

// Every entry of the list followed by the line end, the last one included.
Text JoinLines(const StringList& list, TextView line_end) {
  Text text;
  size_t length = 0;
  Text scratch;
  for (int32_t k = 0; k < list.Count(); ++k) {
    length += list.Get(k, scratch).size() + line_end.size();
  }
  text.reserve(length);
  for (int32_t k = 0; k < list.Count(); ++k) {
    text += list.Get(k, scratch);
    text += line_end;
  }
  return text;
}

}  // namespace

std::string EncodeTextBytes(const StringList& list) {
  const Text text = JoinLines(list, u"\r\n");
  switch (list.Encoding()) {
    case TextEncoding::Utf8:
      return std::string(kUtf8Mark) + EncodeUtf8(text);
    case TextEncoding::Utf16LE:
      return std::string(kUtf16LeMark) + EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
      return std::string(kUtf16BeMark) + EncodeUtf16(text, true);
    case TextEncoding::None:
    case TextEncoding::Ansi:
      break;
  }
  std::string bytes = EncodeAnsi(text);
  if (AnsiIsUtf8()) bytes.insert(0, kUtf8Mark);
  return bytes;
}

std::string EncodePlainTextBytes(const StringList& list, int32_t& substituted) {
  return EncodeToolText(JoinLines(list, u"\n"), substituted);
}

namespace {

// LoadStringListFromBytes; `release_bytes`, when given, frees the bytes once they are
// decoded, before the lines are split.
LoadNotes LoadDecodedLines(StringList& list, std::string_view bytes, const LoadPieces& pieces,
                           const std::function<void()>& release_bytes) {
  LoadNotes notes;
  notes.kind = KindByFirstBytes(bytes);
  TextEncoding encoding = TextEncoding::Ansi;
  Latin1Buffer compact;
  // The lines stay where the decoder put them: the entries refer to parts of the text.
  if (pieces.compact && DecodeCompact(bytes, compact, encoding, notes, pieces)) {
    list.AdoptStorage(std::move(compact));
  } else {
    UnitBuffer text;
    encoding = DecodeToBuffer(bytes, text, notes, pieces);
    list.AdoptStorage(std::move(text));
  }
  list.SetEncoding(encoding);
  if (release_bytes) release_bytes();
  SplitOwnStorage(list, pieces.between_pieces, pieces.piece_size);
  return notes;
}

}  // namespace

LoadNotes LoadStringListFromBytes(StringList& list, std::string_view bytes,
                                  const LoadPieces& pieces) {
  return LoadDecodedLines(list, bytes, pieces, nullptr);
}

LoadNotes LoadStringList(StringList& list, TextView file_name, FileIdentity* identity,
                         const std::function<void()>& between_pieces, bool compact) {
  std::string bytes = ReadWholeFile(file_name, identity, between_pieces);
  return LoadDecodedLines(list, bytes, LoadPieces{between_pieces, kDecodePieceBytes, compact},
                          [&bytes] { std::string().swap(bytes); });
}

LoadNotes LoadStringListFromStandardInput(StringList& list, bool compact) {
  std::string bytes = ReadStandardInput();
  return LoadDecodedLines(list, bytes, LoadPieces{nullptr, kDecodePieceBytes, compact},
                          [&bytes] { std::string().swap(bytes); });
}

void SaveStringList(const StringList& list, TextView file_name) {
  WriteWholeFile(file_name, EncodeTextBytes(list));
}

}  // namespace rtl
