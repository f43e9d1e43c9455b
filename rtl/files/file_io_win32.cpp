// Whole-file reading and writing on the Windows API. An earlier result is replaced with
// ReplaceFileW, which keeps what the system stores with a file besides its bytes. The
// console's control events wait while the save has a file half written.
// rand_s: the temporary file's unpredictable name.
#define _CRT_RAND_S
#include "rtl/files/file_io_win32.h"

#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "rtl/files/file_io.h"
#include "rtl/files/file_system.h"
#include "rtl/files/file_system_win32.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"
#include "rtl/text/os_error_win32.h"
#include "rtl/threads/console_events_win32.h"

namespace rtl {
namespace {

// Word lists are held with 32-bit counts: 2 GiB and more is refused, never wrapped.
constexpr uint64_t kMaxFileSize = (uint64_t{1} << 31) - 1;

// A read-only result stays as it is, as a file the user may not write does on POSIX. The
// system's words for the refusal ("access denied") would not say why.
constexpr char16_t kReadOnlyReason[] = u"Die Datei ist schreibgesch\u00FCtzt";

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(h_);
  }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now and reports the result; the destructor then does nothing.
  bool Close() {
    const BOOL ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok != 0;
  }

 private:
  HANDLE h_;
};

std::wstring WideName(TextView file_name) {
  return std::wstring(file_name.begin(), file_name.end());
}

// LongPathFormOf for the wide paths of this file.
std::wstring LongPathForm(const std::wstring& full_path) {
  const Text long_form = LongPathFormOf(Text(full_path.begin(), full_path.end()));
  return std::wstring(long_form.begin(), long_form.end());
}

// The name of a file to open, in its long form where its full path needs that.
std::wstring OpenableName(TextView file_name) { return WideName(OpenableNameOf(file_name)); }

[[noreturn]] void ThrowOpenError(TextView file_name, DWORD error) {
  throw EFOpenError(file_name, IoFailureOf(static_cast<int>(error)),
                    SystemErrorText(static_cast<int>(error)));
}

[[noreturn]] void ThrowCreateError(TextView file_name, DWORD error) {
  throw EFCreateError(file_name, IoFailureOf(static_cast<int>(error)),
                      SystemErrorText(static_cast<int>(error)));
}

}  // namespace

std::string NativeFileName(TextView file_name) { return EncodeAnsi(file_name); }

// The identity is not taken here: the Windows save does not compare it.
std::string ReadWholeFile(TextView file_name, FileIdentity* /*identity*/,
                          const std::function<void()>& between_reads) {
  // Others may read the word list while it is open, but not write it.
  FileHandle file(CreateFileW(OpenableName(file_name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ThrowOpenError(file_name, GetLastError());
  std::string bytes;
  // A device (NUL, a pipe, a port) has no size: it is read as it comes.
  if (GetFileType(file.get()) == FILE_TYPE_DISK) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) throw LastIoError();
    if (static_cast<uint64_t>(size.QuadPart) > kMaxFileSize) {
      throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
    }
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  }
  // Read to the end rather than trusting the size: pipes and growing files have none. From
  // the console what is typed is the list: nothing else may read it meanwhile.
  const bool console = GetFileType(file.get()) == FILE_TYPE_CHAR;
  char chunk[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's writer has gone: the end
      throw LastIoError();
    }
    if (n == 0) break;
    if (bytes.size() + n > kMaxFileSize) throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
    bytes.append(chunk, n);
    if (between_reads && !console) between_reads();
  }
  return bytes;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t rest = bytes.size() - done;
    const DWORD chunk = rest > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(rest);
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data() + done, chunk, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);  // no progress
      return false;
    }
    done += n;
  }
  return true;
}

bool WriteConsoleText(HANDLE console, TextView text) {
  // Large writes are refused by some consoles for lack of buffer memory: 8192 code units
  // at a time.
  constexpr size_t kPiece = 8192;
  size_t done = 0;
  while (done < text.size()) {
    size_t chunk = std::min(kPiece, text.size() - done);
    if (done + chunk < text.size() && chunk > 1 && IsHighSurrogate(text[done + chunk - 1])) --chunk;
    DWORD n = 0;
    if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(chunk), &n, nullptr)) {
      return false;
    }
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);  // no progress
      return false;
    }
    done += n;
  }
  return true;
}

namespace {

// What the result's full path leads to, and how it is written.
struct Target {
  enum class Kind {
    New,         // nothing yet: a temporary file moved into place
    SingleFile,  // a file on disk with a single name: replaced with ReplaceFileW
    ReadOnly,    // a file marked read-only: refused
    Other,       // a device, a file with further hard links, a folder, a name that cannot
                 // be examined: written in place (which gives the reason if that fails)
  };
  Kind kind = Kind::Other;
  std::wstring path;     // the full path; for SingleFile the file's final path, links followed
  DWORD attributes = 0;  // SingleFile: the file's attributes
};

Target Examine(const std::wstring& full_path) {
  Target target;
  target.path = full_path;
  FileHandle file(CreateFileW(full_path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) target.kind = Target::Kind::New;
    return target;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return target;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    target.kind = Target::Kind::ReadOnly;
    return target;
  }
  // A replacement would part a file with further hard links from its other names.
  if (info.nNumberOfLinks != 1) return target;
  target.kind = Target::Kind::SingleFile;
  target.attributes = info.dwFileAttributes;
  // A link as result name stays a link: the file it leads to is replaced.
  wchar_t final_path[32768];
  const DWORD n = GetFinalPathNameByHandleW(file.get(), final_path, 32768, FILE_NAME_NORMALIZED);
  if (n > 0 && n < 32768) target.path.assign(final_path, n);
  return target;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return L".";
  return path.substr(0, separator);
}

// A name beside `path` that nobody can guess: ".ld" and 16 hex digits (64 random bits),
// in its long form where the folder's path needs that. Its length does not depend on the
// result's name, so that a name up to the limit of one name (255) has room for it; the
// file is always created exclusively, so a name that exists already is never taken.
std::wstring UnpredictableNameBeside(const std::wstring& path) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = FolderOf(path) + L"\\.ld";
  for (int k = 0; k < 2; ++k) {
    unsigned int random = 0;
    if (rand_s(&random) != 0) random = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ k;
    for (int j = 0; j < 8; ++j) name += kDigits[(random >> (4 * j)) & 15];
  }
  return LongPathForm(name);
}

// Errors of ReplaceFileW that leave both files as they were and mean that the system
// will not carry the earlier file's properties over to a new one here (a file system
// without that service, a file the user may write but not delete): the result is then
// written in place, which keeps all of them.
bool ReplaceRefused(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return true;
    default:
      return false;
  }
}

// The attributes that belong to the file rather than to its contents.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

enum class Replaced { Done, InPlace, Failed };

// Puts the written temporary file in the place of the earlier file `target`. ReplaceFileW
// gives it the earlier file's attributes, security, streams and creation time. The
// earlier file goes to a backup name meanwhile, so that a failure half-way leaves it
// under one of its two names and never lost; the backup is removed once the new file is
// in place. Failed sets `error`; the temporary file is then still there.
Replaced ReplaceEarlier(const std::wstring& target, const std::wstring& temporary,
                        DWORD earlier_attributes, DWORD& error) {
  const std::wstring backup = UnpredictableNameBeside(target);
  if (!ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
    error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The earlier file is at the backup name and the new one was not moved: the earlier
      // one goes back. Should that fail too, it stays at the backup name, not deleted.
      MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    return ReplaceRefused(error) ? Replaced::InPlace : Replaced::Failed;
  }
  DeleteFileW(backup.c_str());
  // Where ReplaceFileW does not carry the attributes over (wine's does not), the missing
  // ones are set. A failure leaves the saved result without them, which is no reason to
  // report the save as failed.
  const DWORD now = GetFileAttributesW(target.c_str());
  const DWORD wanted = now | (earlier_attributes & kKeptAttributes);
  if (now != INVALID_FILE_ATTRIBUTES && wanted != now) {
    SetFileAttributesW(target.c_str(), wanted);
  }
  return Replaced::Done;
}

using console_events::HoldTerminating;

// Writes every byte to the handle in pieces, stopping between two pieces when a console
// control event waits (ERROR_OPERATION_ABORTED), so that Ctrl+C or a closed window ends
// the save of a temporary file soon; false with the system's last error on failure.
bool WriteWatched(HANDLE file, std::string_view bytes, const HoldTerminating& held) {
  constexpr size_t kPiece = size_t{1} << 18;
  for (size_t done = 0; done < bytes.size(); done += kPiece) {
    if (held.EventWaiting()) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return false;
    }
    if (!WriteAll(file, bytes.substr(done, kPiece))) return false;
  }
  return true;
}

// Creates a new file under an unpredictable name beside `path`, exclusively.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = UnpredictableNameBeside(path);
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;  // the last error is ERROR_FILE_EXISTS
}

// Writes the result into a new temporary file beside the target, then moves it into
// place (a new file) or lets it replace the earlier file, so that the target is either
// the earlier file or the whole new one. Gives false, having changed nothing, when the
// result is to be written in place instead: the folder takes no new file, or the system
// will not replace the earlier file. Raises on every other failure, after removing the
// temporary file; a console control event that came meanwhile is such a failure
// (ERROR_OPERATION_ABORTED).
bool ReplaceWhole(TextView file_name, const Target& target, std::string_view bytes,
                  const HoldTerminating& held) {
  const bool existing = target.kind == Target::Kind::SingleFile;
  if (held.EventWaiting()) throw SystemIoError(ERROR_OPERATION_ABORTED);
  std::wstring temporary;
  FileHandle file(CreateTemporaryBeside(target.path, temporary));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (existing && error == ERROR_ACCESS_DENIED) return false;
    ThrowCreateError(file_name, error);
  }
  DWORD error = 0;
  if (!WriteWatched(file.get(), bytes, held) || !FlushFileBuffers(file.get())) {
    error = GetLastError();
  }
  if (!file.Close() && error == 0) error = GetLastError();
  if (error == 0 && held.EventWaiting()) error = ERROR_OPERATION_ABORTED;
  if (error == 0) {
    if (!existing) {
      if (!MoveFileExW(temporary.c_str(), target.path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
      }
    } else {
      switch (ReplaceEarlier(target.path, temporary, target.attributes, error)) {
        case Replaced::Done:
          return true;
        case Replaced::InPlace:
          DeleteFileW(temporary.c_str());
          return false;
        case Replaced::Failed:
          break;
      }
    }
  }
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    throw SystemIoError(error);
  }
  return true;
}

// Moves the file pointer to `offset`; false with the system's last error on failure.
bool Seek(HANDLE file, uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// Cuts the file at `size`: ends it there, or extends it there.
bool CutAt(HANDLE file, uint64_t size) { return Seek(file, size) && SetEndOfFile(file) != 0; }

// Makes sure the file can grow from its old size to the new one before any old byte is
// written over: the bytes that go beyond the old end are written there first and made
// durable (a full drive shows then, and a network drive may only tell it on the flush).
// Should that fail, the added part is cut off again and the old content is untouched.
// Gives true when it wrote the part beyond the old end.
bool MakeRoom(HANDLE file, uint64_t old_size, std::string_view bytes) {
  if (bytes.size() <= old_size) return false;
  if (!Seek(file, old_size) || !WriteAll(file, bytes.substr(static_cast<size_t>(old_size))) ||
      !FlushFileBuffers(file)) {
    const DWORD error = GetLastError();
    CutAt(file, old_size);  // should that fail too, only the added part stays
    throw SystemIoError(error);
  }
  if (!Seek(file, 0)) throw LastIoError();
  return true;
}

// Opens the file (creating it when missing) or the device and writes the bytes, shared
// with no other process while a file is written. Devices are opened for writing only
// (CON takes no other access) and shared as devices are. For a file the room for the new
// size is made first, so that a full drive fails before the old content is touched; the
// old content beyond the new size is cut off afterwards.
void WriteInPlace(TextView file_name, std::string_view bytes, bool device) {
  FileHandle file(device
                      ? CreateFileW(WideName(file_name).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)
                      // OPEN_ALWAYS, not CREATE_ALWAYS: the latter refuses a hidden or system
                      // file and sets the attributes anew.
                      : CreateFileW(OpenableName(file_name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ThrowCreateError(file_name, GetLastError());
  std::string_view head = bytes;
  LARGE_INTEGER old_size{};
  const bool disk = GetFileType(file.get()) == FILE_TYPE_DISK;
  if (disk) {
    if (!GetFileSizeEx(file.get(), &old_size)) throw LastIoError();
    const auto size = static_cast<uint64_t>(old_size.QuadPart);
    if (MakeRoom(file.get(), size, bytes)) head = bytes.substr(0, static_cast<size_t>(size));
  }
  if (!WriteAll(file.get(), head)) throw LastIoError();
  if (disk && static_cast<uint64_t>(old_size.QuadPart) > bytes.size() &&
      !CutAt(file.get(), bytes.size())) {
    throw LastIoError();
  }
  if (!file.Close()) throw LastIoError();
}

}  // namespace

// An in-place write finishes before Ctrl+C takes effect: the console's handler waits for
// the run, so no notice is needed.
void WriteWholeFile(TextView file_name, std::string_view bytes, const FileIdentity& /*read*/,
                    InPlaceSignalNotice* /*notice*/) {
  // NUL, CON and \\.\ names are written directly, as /dev/null is on POSIX.
  if (!DevicePathOf(file_name).empty()) {
    WriteInPlace(file_name, bytes, true);
    return;
  }
  // Ctrl+C, Ctrl+Break or a closed console window take effect once the save is done or
  // has removed its temporary file: the result is the earlier file or the whole new one,
  // and no temporary file is left. A file written in place is finished first.
  const HoldTerminating held;
  // The full path puts the temporary file in the target's own folder, whatever the name
  // says: a drive-relative T:dz.out, "..", forward slashes.
  const Text full_path = ExpandFileName(file_name);
  const Target target = Examine(LongPathForm(WideName(full_path)));
  switch (target.kind) {
    case Target::Kind::New:
    case Target::Kind::SingleFile:
      if (ReplaceWhole(file_name, target, bytes, held)) return;
      break;
    case Target::Kind::ReadOnly:
      throw EFCreateError(file_name, IoResult::kAccessDenied, kReadOnlyReason);
    case Target::Kind::Other:
      break;
  }
  WriteInPlace(file_name, bytes, false);
}

}  // namespace rtl
