#include "rtl/files/text_file.h"

#include <algorithm>
#include <cstring>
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

int64_t LineOf(TextView text, size_t position) {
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
void AppendLineSpans(TextView text, size_t begin, size_t end, BulkVector<StringList::Span>& spans) {
  const auto span = [](size_t start, size_t length) {
    return length == 0
               ? StringList::Span{0, 0}
               : StringList::Span{static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
  };
  // Four units are tested at once for one below U+000E, which CR and LF are: most
  // words are passed without looking at each unit.
  constexpr uint64_t kLows = 0x0001000100010001ULL;
  constexpr uint64_t kHighs = 0x8000800080008000ULL;
  size_t start = begin;
  size_t k = begin;
  while (k < end) {
    while (k + 4 <= end) {
      uint64_t units;
      std::memcpy(&units, text.data() + k, sizeof units);
      if (((units - kLows * 0x0E) & ~units & kHighs) != 0) break;
      k += 4;
    }
    if (k >= end) break;
    const char16_t c = text[k];
    if (c != u'\r' && c != u'\n') {
      ++k;
      continue;
    }
    spans.push_back(span(start, k - start));
    k += (c == u'\r' && k + 1 < end && text[k + 1] == u'\n') ? 2 : 1;
    start = k;
  }
  if (start < end) spans.push_back(span(start, end - start));
}

}  // namespace

void SplitLines(TextView text, StringList& list, const std::function<void()>& between_pieces,
                size_t piece_size) {
  // When `text` is the list's storage, the entries refer to it; otherwise the lines are
  // copied in. A piece ends just after a line feed, so that no line and no CR LF is cut,
  // and the pieces' lines in order are the lines.
  const TextView storage = list.Storage();
  const bool own_storage = text.data() == storage.data() && text.size() == storage.size();
  std::vector<BulkVector<StringList::Span>> spans;
  RunPiecewise(
      text.size(),
      PieceCut{piece_size,
               [text](size_t at) {
                 const size_t feed = text.find(u'\n', at);
                 return feed == TextView::npos ? text.size() : feed + 1;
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
  size_t lines = static_cast<size_t>(list.Count());
  for (const auto& piece : spans) lines += piece.size();
  list.Reserve(lines);
  for (const auto& piece : spans) {
    if (own_storage) {
      list.AddSpans(piece);
    } else {
      for (const StringList::Span& s : piece) list.Add(text.substr(s.offset, s.length));
    }
  }
}

namespace {

// Every entry of the list followed by the line end, the last one included.
Text JoinLines(const StringList& list, TextView line_end) {
  Text text;
  size_t length = 0;
  for (int32_t k = 0; k < list.Count(); ++k) length += list.Get(k).size() + line_end.size();
  text.reserve(length);
  for (int32_t k = 0; k < list.Count(); ++k) {
    text += list.Get(k);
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

LoadNotes LoadStringListFromBytes(StringList& list, std::string_view bytes,
                                  const LoadPieces& pieces) {
  UnitBuffer text;
  LoadNotes notes;
  notes.kind = KindByFirstBytes(bytes);
  const TextEncoding encoding = DecodeToBuffer(bytes, text, notes, pieces);
  list.SetEncoding(encoding);
  // The lines stay where the decoder put them: the entries refer to parts of the text.
  list.AdoptStorage(std::move(text));
  SplitLines(list.Storage(), list, pieces.between_pieces, pieces.piece_size);
  return notes;
}

LoadNotes LoadStringList(StringList& list, TextView file_name, FileIdentity* identity,
                         const std::function<void()>& between_pieces) {
  return LoadStringListFromBytes(list, ReadWholeFile(file_name, identity, between_pieces),
                                 LoadPieces{between_pieces});
}

LoadNotes LoadStringListFromStandardInput(StringList& list) {
  return LoadStringListFromBytes(list, ReadStandardInput());
}

void SaveStringList(const StringList& list, TextView file_name) {
  WriteWholeFile(file_name, EncodeTextBytes(list));
}

}  // namespace rtl
