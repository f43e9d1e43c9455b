// The process code page is the LC_CTYPE codeset; codesets other than UTF-8 go through ICU.
#include <langinfo.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <memory>

#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/utf8.h"
#include "rtl/threads/threads.h"

namespace rtl {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

struct AnsiState {
  bool is_utf8 = true;
  std::string codeset = "UTF-8";
  std::unique_ptr<UConverter, ConverterCloser> converter;
};

AnsiState& State() {
  static AnsiState state;
  return state;
}

bool IsUtf8Codeset(const std::string& codeset) {
  static const char* const kUtf8Names[] = {"UTF-8", "UTF8",     "ANSI_X3.4-1968",
                                           "ASCII", "US-ASCII", ""};
  for (const char* name : kUtf8Names) {
    if (ucnv_compareNames(codeset.c_str(), name) == 0) return true;
  }
  return false;
}

std::unique_ptr<UConverter, ConverterCloser> OpenConverter(const std::string& codeset) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> c(ucnv_open(codeset.c_str(), &status));
  if (U_FAILURE(status)) {
    throw Exception(u"EEncodingError",
                    u"Zeichensatz \"" + Utf8ToText(codeset) + u"\" wird nicht unterstützt");
  }
  // What the code page cannot hold is written as "?", as Windows' conversion writes it;
  // ICU's own substitute for the ISO-8859 family is the invisible 0x1A.
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(c.get(), "?", 1, &status);
  return c;
}

UConverter* Converter() {
  AnsiState& state = State();
  if (!state.converter) state.converter = OpenConverter(state.codeset);
  return state.converter.get();
}

// A lone low surrogate U+DC80..U+DCFF that stands for a byte the code page could not
// decode (DecodeFileName); the second half of a pair is a character's, never a byte.
bool IsEscapedByte(TextView text, size_t k) {
  return text[k] >= 0xDC80 && text[k] <= 0xDCFF && !(k > 0 && IsHighSurrogate(text[k - 1]));
}

[[noreturn]] void RefuseFileName() {
  throw EEncodingError(u"Der Dateiname ist in der Kodierung der Locale (" +
                       Utf8ToText(State().codeset) + u") nicht darstellbar");
}

// The code page's bytes for a part of a file name; raises instead of substituting, since
// a substitute would name another file.
std::string EncodeNamePart(TextView text) {
  if (text.empty()) return std::string();
  UConverter* c = Converter();
  UConverterFromUCallback old_action = nullptr;
  const void* old_context = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, &old_action, &old_context, &status);
  std::string out;
  bool encoded = true;
  try {
    out = EncodeAnsi(text);
  } catch (const EEncodingError&) {
    encoded = false;
  }
  status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, old_action, old_context, nullptr, nullptr, &status);
  if (!encoded) RefuseFileName();
  return out;
}

}  // namespace

void SetAnsiCodePage(const std::string& codeset) {
  AnsiState& state = State();
  state.codeset = codeset;
  state.is_utf8 = IsUtf8Codeset(codeset);
  state.converter.reset();
}

void InitAnsiCodePage() {
  const char* codeset = nl_langinfo(CODESET);
  SetAnsiCodePage(codeset ? codeset : "");
}

bool AnsiIsUtf8() { return State().is_utf8; }

std::string AnsiCodeset() { return State().codeset; }

Text DecodeAnsi(std::string_view bytes) {
  if (AnsiIsUtf8()) return DecodeUtf8Lenient(bytes);
  UConverter* c = Converter();
  ucnv_reset(c);
  Text out(bytes.size() * 2 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) throw EEncodingError(u"Dekodierung fehlgeschlagen");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string EncodeAnsi(TextView text) {
  if (AnsiIsUtf8()) return EncodeUtf8(text);
  UConverter* c = Converter();
  ucnv_reset(c);
  const int32_t capacity =
      UCNV_GET_MAX_BYTES_FOR_STRING(static_cast<int32_t>(text.size()), ucnv_getMaxCharSize(c));
  std::string out(static_cast<size_t>(capacity) + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) throw EEncodingError(u"Kodierung fehlgeschlagen");
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {

struct NotingContext {
  const char* base;
  std::vector<size_t>* offsets;
  size_t limit;
};

// Notes the offset of the sequence that could not be decoded, then substitutes as usual.
void NoteAndSubstitute(const void* context, UConverterToUnicodeArgs* args, const char* code_units,
                       int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason == UCNV_ILLEGAL || reason == UCNV_UNASSIGNED || reason == UCNV_IRREGULAR) {
    const auto* noting = static_cast<const NotingContext*>(context);
    if (noting->offsets->size() < noting->limit) {
      const ptrdiff_t after = args->source - noting->base;
      noting->offsets->push_back(static_cast<size_t>(after > length ? after - length : 0));
    }
  }
  UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, code_units, length, reason, error);
}

// Counts each character the converter cannot take, then lets it substitute as usual.
void CountingSubstitute(const void* context, UConverterFromUnicodeArgs* args,
                        const UChar* code_units, int32_t length, UChar32 code_point,
                        UConverterCallbackReason reason, UErrorCode* status) {
  if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
    ++*static_cast<int32_t*>(const_cast<void*>(context));
  }
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, code_units, length, code_point, reason, status);
}

}  // namespace

Text DecodeAnsiNoting(std::string_view bytes, std::vector<size_t>& bad_offsets, size_t limit) {
  if (AnsiIsUtf8()) return DecodeAnsi(bytes);  // the caller examines UTF-8 itself
  UConverter* c = Converter();
  ucnv_reset(c);
  NotingContext context{bytes.data(), &bad_offsets, limit};
  UConverterToUCallback old_action = nullptr;
  const void* old_context = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(c, NoteAndSubstitute, &context, &old_action, &old_context, &status);
  Text out;
  try {
    out = DecodeAnsi(bytes);
  } catch (...) {
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(c, old_action, old_context, nullptr, nullptr, &status);
    throw;
  }
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(c, old_action, old_context, nullptr, nullptr, &status);
  return out;
}

UnitBuffer DecodeAnsiNotingToBuffer(std::string_view bytes, std::vector<size_t>& bad_offsets,
                                    size_t limit, const std::function<void()>& between_pieces,
                                    size_t piece_size) {
  if (AnsiIsUtf8()) return DecodeUtf8LenientToBuffer(bytes, between_pieces, piece_size);
  // A single-byte code page decodes each byte alone: a piece may end anywhere. Each thread
  // has a converter of its own; a piece is decoded at twice its byte offset in the output
  // (no byte gives more than two units; the capacity leaves no room for a terminating NUL
  // in the next piece's place), and the pieces are then moved together.
  const std::string codeset = AnsiCodeset();
  const bool single_byte = ucnv_getMaxCharSize(Converter()) == 1;
  std::vector<std::unique_ptr<UConverter, ConverterCloser>> converters(
      static_cast<size_t>(ThreadCount()));
  UnitBuffer out(2 * bytes.size());
  struct Decoded {
    size_t units = 0;
    std::vector<size_t> bad_offsets;
  };
  size_t length = 0;
  RunPiecewise(
      bytes.size(), PieceCut{single_byte ? piece_size : bytes.size()},
      [&](const Piece& piece) {
        auto& converter = converters[static_cast<size_t>(piece.thread)];
        if (!converter) converter = OpenConverter(codeset);
        UConverter* c = converter.get();
        Decoded decoded;
        NotingContext context{bytes.data(), &decoded.bad_offsets, limit};
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(c, NoteAndSubstitute, &context, nullptr, nullptr, &status);
        ucnv_reset(c);
        status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_toUChars(c, out.data() + 2 * piece.begin, static_cast<int32_t>(2 * piece.Size()),
                          bytes.data() + piece.begin, static_cast<int32_t>(piece.Size()), &status);
        if (U_FAILURE(status)) throw EEncodingError(u"Dekodierung fehlgeschlagen");
        decoded.units = static_cast<size_t>(n);
        return decoded;
      },
      [&](const Piece& piece, const Decoded& decoded) {
        if (2 * piece.begin != length) {
          std::memmove(out.data() + length, out.data() + 2 * piece.begin,
                       decoded.units * sizeof(char16_t));
        }
        length += decoded.units;
        for (const size_t offset : decoded.bad_offsets) {
          if (bad_offsets.size() < limit) bad_offsets.push_back(offset);
        }
      },
      between_pieces);
  out.resize(length);
  return out;
}

Text DecodeFileName(std::string_view bytes) {
  if (AnsiIsUtf8()) return DecodeUtf8Escaped(bytes);
  Text text = DecodeAnsi(bytes);
  if (EncodeAnsi(text) == bytes) return text;
  // Some byte has no character in the code page: byte by byte, escaping those.
  text.clear();
  for (const char byte : bytes) {
    const std::string_view one(&byte, 1);
    const Text c = DecodeAnsi(one);
    if (c.size() == 1 && EncodeAnsi(c) == one) {
      text += c;
    } else {
      text.push_back(static_cast<char16_t>(0xDC00 + static_cast<uint8_t>(byte)));
    }
  }
  return text;
}

std::string EncodeFileName(TextView text) {
  if (AnsiIsUtf8()) {
    // Only a surrogate that is neither half of a pair nor an escaped byte lacks UTF-8.
    for (size_t k = 0; k < text.size(); ++k) {
      const bool paired = IsHighSurrogate(text[k])
                              ? k + 1 < text.size() && IsLowSurrogate(text[k + 1])
                              : k > 0 && IsHighSurrogate(text[k - 1]);
      if (IsLowSurrogate(text[k]) || IsHighSurrogate(text[k])) {
        if (!paired && !IsEscapedByte(text, k)) RefuseFileName();
      }
    }
    return EncodeUtf8Escaped(text);
  }
  std::string out;
  size_t start = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (IsEscapedByte(text, k)) {
      out += EncodeNamePart(text.substr(start, k - start));
      out.push_back(static_cast<char>(text[k] - 0xDC00));
      start = k + 1;
    }
  }
  out += EncodeNamePart(text.substr(start));
  return out;
}

std::string EncodeToolText(TextView text, int32_t& substituted) {
  if (AnsiIsUtf8()) {
    substituted = CountLoneSurrogates(text);
    return EncodeUtf8(text);
  }
  substituted = 0;
  UConverter* c = Converter();
  UConverterFromUCallback old_action = nullptr;
  const void* old_context = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, CountingSubstitute, &substituted, &old_action, &old_context, &status);
  std::string out;
  try {
    out = EncodeAnsi(text);
  } catch (...) {
    UErrorCode ignored = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c, old_action, old_context, nullptr, nullptr, &ignored);
    throw;
  }
  status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, old_action, old_context, nullptr, nullptr, &status);
  return out;
}

Text ToolTextEncodingName() { return AnsiIsUtf8() ? Text(u"UTF-8") : Utf8ToText(AnsiCodeset()); }

TextEncoding ToolTextEncoding() { return TextEncoding::Ansi; }

}  // namespace rtl
