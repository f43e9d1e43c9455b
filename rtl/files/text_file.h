// Loading a text file into a string list and saving a list to a file, with the byte-order
// mark, line-end and NUL rules of the word list and the result file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/files/file_io.h"
#include "rtl/text/codepage.h"
#include "rtl/text/string_list.h"
#include "rtl/text/text.h"

namespace rtl {

// What decoding noticed about the bytes, for the warnings the load gives.
// What a file's first bytes say it is, where that is no word list: a packed file or a
// program.
enum class FileKind { kText, kGzip, kBzip2, kXz, kZstd, kZip, kElf, kPe };

// The kind by the first bytes: gzip (1F 8B), bzip2 ("BZh" and the block size digit), xz
// (FD "7zXZ" 00), zstd (28 B5 2F FD), zip ("PK" 03 04, 05 06 or 07 08), ELF (7F "ELF"),
// PE ("MZ" whose header offset at 0x3C leads to "PE" 00 00); anything else is kText.
FileKind KindByFirstBytes(std::string_view bytes);

struct LoadNotes {
  // What the file is by its first bytes (a list read as text either way).
  FileKind kind = FileKind::kText;
  // Without a mark: lines holding byte sequences that the code page cannot decode.
  int64_t undecodable_lines = 0;
  // The line (from 1) at which a NUL ended the text before the end of the file; 0: none.
  int64_t nul_line = 0;
  // Without a mark: the bytes look like UTF-16 (NUL in every other byte).
  bool looks_utf16 = false;
  // Without a mark, under a single-byte code page: the bytes are well-formed UTF-8 with
  // sequences of two or more bytes.
  bool looks_utf8 = false;
};

struct DecodedText {
  TextEncoding encoding = TextEncoding::Ansi;
  Text text;
  LoadNotes notes;
};

// How the load cuts its work: `between_pieces`, when given, is called on the calling
// thread between pieces of the work (what it raises ends the work and passes through);
// a piece takes `piece_size` bytes or code units at least. The result never depends on
// the piece size.
// `compact`: the list may keep its storage one byte per character (StringList::IsCompact)
// when its characters allow; its entries are the same either way.
struct LoadPieces {
  std::function<void()> between_pieces;
  size_t piece_size = size_t{1} << 20;
  bool compact = false;
};

// Detects the encoding from the byte-order mark (EF BB BF, FF FE, FE FF, else the code
// page) and decodes the rest. Raises EEncodingError for ill-formed UTF-8 after a UTF-8
// mark and for a single byte after a UTF-16 mark. The text is cut at its first NUL.
DecodedText DecodeTextBytes(std::string_view bytes, const LoadPieces& pieces = {});

// Lines end at CR LF, CR or LF; text after the last line end is a line when not empty.
// When `text` is the list's own storage, the lines are not copied. The text is split in
// pieces of `piece_size` units; `between_pieces` as for LoadPieces.
void SplitLines(TextView text, StringList& list,
                const std::function<void()>& between_pieces = nullptr,
                size_t piece_size = size_t{1} << 20);

// Every entry followed by CR LF, in the list's encoding (the code page when it has none),
// behind that encoding's byte-order mark (EF BB BF for a UTF-8 code page too).
std::string EncodeTextBytes(const StringList& list);

// The plain result for other tools: every entry followed by LF, in the tools' encoding
// (EncodeToolText: no byte-order mark, whatever the list's encoding). `substituted`
// receives the number of characters that encoding could not hold.
std::string EncodePlainTextBytes(const StringList& list, int32_t& substituted);

// Reads the file whole, remembers its encoding in the list and replaces the entries by
// its lines (only once the whole text has been decoded), keeping the decoded text as the
// list's storage. Raises on every failure; gives what decoding noticed. `identity`, when
// given, receives the identity of the file that was read. `between_pieces`, when given, is
// called on the calling thread between pieces of the reading, decoding and splitting (a
// few hundredths of a second apart at most); what it raises ends the load and passes
// through, and the list is then incomplete. `compact` as for LoadPieces. The file's bytes
// are freed once decoded.
LoadNotes LoadStringList(StringList& list, TextView file_name, FileIdentity* identity = nullptr,
                         const std::function<void()>& between_pieces = nullptr,
                         bool compact = false);

// LoadStringList for bytes in memory, its work cut as `pieces` says.
LoadNotes LoadStringListFromBytes(StringList& list, std::string_view bytes,
                                  const LoadPieces& pieces = {});

// Writes the list as EncodeTextBytes gives it. Raises on every failure.
void SaveStringList(const StringList& list, TextView file_name);

// LoadStringList for the bytes of standard input, read to its end.
LoadNotes LoadStringListFromStandardInput(StringList& list, bool compact = false);

}  // namespace rtl
