// rand_s: the temporary file's unpredictable name.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdint>

#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/os_error.h"

namespace rtl {
namespace {

// Word lists are held with 32-bit counts: 2 GiB and more is refused, never wrapped.
constexpr uint64_t kMaxFileSize = (uint64_t{1} << 31) - 1;

int LastIoResult() { return IoResultFromOsError(static_cast<int>(GetLastError())); }

// The system's last error, taken once, for both the code and the reason text.
struct LastError {
  DWORD code = GetLastError();
  int IoResult() const { return IoResultFromOsError(static_cast<int>(code)); }
  Text Reason() const { return SystemErrorText(static_cast<int>(code)); }
};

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

}  // namespace

std::string NativeFileName(TextView file_name) { return EncodeAnsi(file_name); }

// The identity is not taken here: the Windows save does not compare it.
std::string ReadWholeFile(TextView file_name, FileIdentity* /*identity*/) {
  // Others may read the word list while it is open, but not write it.
  FileHandle file(CreateFileW(WideName(file_name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const LastError error;
    throw EFOpenError(file_name, error.IoResult(), error.Reason());
  }
  LARGE_INTEGER size;
  if (GetFileType(file.get()) == FILE_TYPE_DISK) {
    if (!GetFileSizeEx(file.get(), &size)) throw EInOutError(LastIoResult());
    if (static_cast<uint64_t>(size.QuadPart) > kMaxFileSize) throw EInOutError(8);
  }
  std::string bytes;
  // Read to the end rather than trusting the size: pipes and growing files have none.
  char chunk[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's writer has gone: the end
      throw EInOutError(LastIoResult());
    }
    if (n == 0) break;
    if (bytes.size() + n > kMaxFileSize) throw EInOutError(8);
    bytes.append(chunk, n);
  }
  return bytes;
}

namespace {

// Writes every byte to the handle; false with the system's last error on failure.
bool WriteAll(HANDLE file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t rest = bytes.size() - done;
    const DWORD chunk = rest > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(rest);
    DWORD n = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);  // no progress
      return false;
    }
    done += n;
  }
  return true;
}

// What the result name leads to: nothing yet, a file on disk with a single name (then
// `target` is its final path, links followed), or anything else (a device, a file with
// further hard links, a folder), which is written in place.
enum class Target { New, SingleFile, Other };

Target Examine(TextView file_name, std::wstring& target) {
  target = WideName(file_name);
  FileHandle file(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? Target::New : Target::Other;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nNumberOfLinks != 1) {
    return Target::Other;
  }
  // A link as result name stays a link: the file it leads to is replaced.
  wchar_t final_path[32768];
  const DWORD n = GetFinalPathNameByHandleW(file.get(), final_path, 32768, FILE_NAME_NORMALIZED);
  if (n > 0 && n < 32768) target.assign(final_path, n);
  return Target::SingleFile;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return L".";
  return path.substr(0, separator);
}

std::wstring UnpredictableSuffix() {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring suffix;
  for (int k = 0; k < 4; ++k) {
    unsigned int random = 0;
    if (rand_s(&random) != 0) random = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int j = 0; j < 8; ++j) suffix += kDigits[(random >> (4 * j)) & 15];
  }
  return suffix;
}

// Writes the result into a new temporary file beside the target and moves it over the
// target, writing through, so that the target is the earlier file or the whole new one.
// False, having changed nothing, when the folder takes no new file.
bool ReplaceWhole(TextView file_name, const std::wstring& target, bool existing,
                  std::string_view bytes) {
  const size_t separator = target.find_last_of(L"\\/");
  const std::wstring base = separator == std::wstring::npos ? target : target.substr(separator + 1);
  const std::wstring temporary = FolderOf(target) + L"\\." + base + L"." + UnpredictableSuffix();
  FileHandle file(CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (existing && error == ERROR_ACCESS_DENIED) return false;
    throw EFCreateError(file_name, IoResultFromOsError(static_cast<int>(error)),
                        SystemErrorText(static_cast<int>(error)));
  }
  DWORD error = 0;
  if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) error = GetLastError();
  if (!file.Close() && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    throw EInOutError(IoResultFromOsError(static_cast<int>(error)),
                      SystemErrorText(static_cast<int>(error)));
  }
  return true;
}

// Creates or truncates the file and writes it in place, shared with no other process
// while it is written.
void WriteInPlace(TextView file_name, std::string_view bytes) {
  FileHandle file(CreateFileW(WideName(file_name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const LastError error;
    throw EFCreateError(file_name, error.IoResult(), error.Reason());
  }
  if (!WriteAll(file.get(), bytes) || !file.Close()) {
    const LastError error;
    throw EInOutError(error.IoResult(), error.Reason());
  }
}

}  // namespace

void WriteWholeFile(TextView file_name, std::string_view bytes, const FileIdentity& /*read*/) {
  std::wstring target;
  switch (Examine(file_name, target)) {
    case Target::New:
      if (ReplaceWhole(file_name, target, false, bytes)) return;
      break;
    case Target::SingleFile:
      if (ReplaceWhole(file_name, target, true, bytes)) return;
      break;
    case Target::Other:
      break;
  }
  WriteInPlace(file_name, bytes);
}

}  // namespace rtl
