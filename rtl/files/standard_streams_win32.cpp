#include <windows.h>

#include <cstdint>
#include <cstring>

#include "rtl/files/file_io_win32.h"
#include "rtl/files/file_system_win32.h"
#include "rtl/files/standard_streams.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"
#include "rtl/text/os_error_win32.h"
#include "rtl/text/utf8.h"

namespace rtl {
namespace {

// Word lists are held with 32-bit counts: 2 GiB and more is refused, never wrapped.
constexpr uint64_t kMaxTextSize = (uint64_t{1} << 31) - 1;

// The copy of the standard output handle kept once the console is diverted; until then
// the result stream is the standard output handle itself.
HANDLE g_result = INVALID_HANDLE_VALUE;
bool g_diverted = false;

HANDLE ResultHandle() { return g_diverted ? g_result : GetStdHandle(STD_OUTPUT_HANDLE); }

bool Usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Where an open file lives: its volume (0 when the system does not say) and its id.
struct FileIdentity {
  ULONGLONG volume = 0;
  ULONGLONG id_low = 0;
  ULONGLONG id_high = 0;
};

bool Identity(HANDLE h, FileIdentity& identity) {
  if (!Usable(h)) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    identity.volume = info.dwVolumeSerialNumber;
    identity.id_low = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
  }
  // Wine refuses the call above for a standard handle that is a redirected file, and
  // gives its id, without the volume, only this way.
  FILE_ID_INFO id_info;
  if (!GetFileInformationByHandleEx(h, FileIdInfo, &id_info, sizeof id_info)) return false;
  identity.volume = id_info.VolumeSerialNumber & 0xFFFFFFFFu;
  std::memcpy(&identity.id_low, id_info.FileId.Identifier, 8);
  std::memcpy(&identity.id_high, id_info.FileId.Identifier + 8, 8);
  return true;
}

// The text of the result's bytes for a console window: decoded from their encoding, the
// byte-order mark left out.
Text ConsoleText(std::string_view bytes, TextEncoding encoding) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      Text text = DecodeUtf16(bytes, encoding == TextEncoding::Utf16BE);
      if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
      return text;
    }
    case TextEncoding::Utf8:
      if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) bytes.remove_prefix(kUtf8Mark.size());
      return DecodeUtf8Lenient(bytes);
    case TextEncoding::None:
    case TextEncoding::Ansi:
      break;
  }
  // A UTF-8 code page writes its mark as well.
  if (AnsiIsUtf8() && bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    bytes.remove_prefix(kUtf8Mark.size());
  }
  return DecodeAnsi(bytes);
}

// True for the full path of the console device: \\.\CON in any case, which the system also
// gives for CON: and, where it maps reserved names with an extension, for con.txt.
bool IsConsoleDevice(TextView device_path) {
  const size_t separator = device_path.find_last_of(u'\\');  // npos + 1: the whole path
  return OrdinalCompare(device_path.substr(separator + 1), u"CON") == 0;
}

bool NamesHandle(TextView name, HANDLE stream) {
  FileIdentity of_stream;
  if (!Identity(stream, of_stream)) return false;
  const std::wstring wide(name.begin(), name.end());
  // No access asked for, every sharing allowed: only the identity is read.
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FileIdentity of_file;
  const bool ok = Identity(file, of_file);
  CloseHandle(file);
  // A volume that one side does not know cannot tell the two apart.
  const bool same_volume =
      of_file.volume == of_stream.volume || of_file.volume == 0 || of_stream.volume == 0;
  return ok && same_volume && of_file.id_low == of_stream.id_low &&
         of_file.id_high == of_stream.id_high;
}

}  // namespace

bool NamesStandardInput(TextView name) { return NamesHandle(name, GetStdHandle(STD_INPUT_HANDLE)); }

bool NamesStandardOutput(TextView name) { return NamesHandle(name, ResultHandle()); }

bool ResultStreamIsTerminal() {
  DWORD mode = 0;
  const HANDLE out = ResultHandle();
  return Usable(out) && GetFileType(out) == FILE_TYPE_CHAR && GetConsoleMode(out, &mode) != 0;
}

bool ResultStreamSharesStandardError() {
  // One file (2>&1 into a file); a pipe has no identity to compare here, and one console
  // window is a terminal, which the caller asks about first.
  const HANDLE out = ResultHandle();
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (!Usable(out) || !Usable(error) || GetFileType(out) != FILE_TYPE_DISK ||
      GetFileType(error) != FILE_TYPE_DISK) {
    return false;
  }
  FileIdentity result;
  FileIdentity err;
  return Identity(out, result) && Identity(error, err) && result.volume == err.volume &&
         result.id_low == err.id_low && result.id_high == err.id_high;
}

void DivertConsoleToStandardError() {
  const HANDLE process = GetCurrentProcess();
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  g_diverted = true;
  g_result = INVALID_HANDLE_VALUE;
  if (Usable(out)) {
    DuplicateHandle(process, out, process, &g_result, 0, FALSE, DUPLICATE_SAME_ACCESS);
  }
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  if (!Usable(console)) {
    // Standard error is closed: the console goes nowhere rather than into the result.
    console = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, console);
}

std::string ReadStandardInput() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!Usable(in)) throw SystemIoError(ERROR_INVALID_HANDLE);
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(in, chunk, sizeof chunk, &n, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's writer has gone: the end
      throw LastIoError();
    }
    if (n == 0) break;
    if (bytes.size() + n > kMaxTextSize) throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
    bytes.append(chunk, n);
  }
  return bytes;
}

void WriteResultStream(std::string_view bytes, TextEncoding encoding) {
  const HANDLE out = ResultHandle();
  // The system's text for the code 105 speaks of semaphores: the program's own words.
  if (!Usable(out)) {
    throw EInOutError(IoResult::kNotOpenForOutput, u"Die Standardausgabe ist geschlossen");
  }
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    if (!WriteConsoleText(out, ConsoleText(bytes, encoding))) throw LastIoError();
    return;
  }
  if (!WriteAll(out, bytes)) {
    const DWORD code = GetLastError();
    if (MeansReaderGone(IoFailureOf(static_cast<int>(code)))) ReaderOfStandardOutputGone();
    throw SystemIoError(code);
  }
}

// Deliberately not the bytes a file would get: the console device shows the result as a
// console window shows it on "-". Its raw bytes would show in the console's code page
// (an umlaut as two other characters under 850, the mark in front, UTF-16 as garbage).
bool WriteResultToConsoleDevice(TextView file_name, std::string_view bytes, TextEncoding encoding) {
  if (!IsConsoleDevice(DevicePathOf(file_name))) return false;
  // CON opened for writing is the console's active screen buffer; as CONOUT$, with read
  // access as well, its mode and cursor can be asked. Without a console the name is
  // written as any device is.
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  struct Closer {
    HANDLE handle;
    ~Closer() { CloseHandle(handle); }
  } closer{console};
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  Text text = ConsoleText(bytes, encoding);
  if (text.empty()) return true;
  // Behind the save line, or whatever else left the cursor inside a row, the result starts
  // on a row of its own, as it does on standard output.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console, &info) && info.dwCursorPosition.X > 0) {
    text.insert(0, u"\r\n");
  }
  if (!WriteConsoleText(console, text)) throw LastIoError();
  return true;
}

}  // namespace rtl
