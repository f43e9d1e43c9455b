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

std::string ReadWholeFile(TextView file_name) {
  // Others may read the word list while it is open, but not write it.
  FileHandle file(CreateFileW(WideName(file_name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw EFOpenError(file_name, LastIoResult());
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

void WriteWholeFile(TextView file_name, std::string_view bytes) {
  // A new or truncated file, shared with no other process while it is written.
  FileHandle file(CreateFileW(WideName(file_name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw EFCreateError(file_name, LastIoResult());
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t rest = bytes.size() - done;
    const DWORD chunk = rest > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(rest);
    DWORD n = 0;
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr)) {
      throw EInOutError(LastIoResult());
    }
    if (n == 0) throw EInOutError(29);  // ERROR_WRITE_FAULT: no progress
    done += n;
  }
  if (!file.Close()) throw EInOutError(LastIoResult());
}

}  // namespace rtl
