// File-system queries on the Windows API: attributes, the directory search, the system's
// full-path function and file identities.
#include "rtl/files/file_system_win32.h"

#include <windows.h>

#include <string>

#include "rtl/files/file_system.h"
#include "rtl/text/text.h"

namespace rtl {
namespace {

std::wstring Wide(TextView name) { return std::wstring(name.begin(), name.end()); }

Text FromWide(const std::wstring& w) { return Text(w.begin(), w.end()); }

bool FindEntry(TextView name, WIN32_FIND_DATAW& data) {
  const HANDLE find = FindFirstFileW(Wide(OpenableNameOf(name)).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

}  // namespace

EntryKind EntryKindOf(TextView name) {
  const DWORD attributes = GetFileAttributesW(Wide(OpenableNameOf(name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::Other;
}

bool FileExists(TextView name) {
  const std::wstring wide = Wide(OpenableNameOf(name));
  if (!DevicePathOf(name).empty()) {
    // A device has no attributes to read everywhere (\\.\NUL has none): it exists
    // unless the system knows no such device. Nothing is read or written here.
    const HANDLE device =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
      CloseHandle(device);
      return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A link counts when it leads to a file that can be opened for reading; a file that
    // another process holds exists all the same.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_INVALID_NAME) {
    return false;
  }
  // The attributes cannot be read for another reason (access denied, for one): the
  // directory search decides.
  WIN32_FIND_DATAW data;
  return FindEntry(name, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSize(TextView name) {
  WIN32_FIND_DATAW data;
  if (!FindEntry(name, data)) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

bool SameFile(TextView a, TextView b) {
  const auto identity = [](TextView name, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked for, every sharing allowed: only the identity is read.
    const HANDLE file = CreateFileW(Wide(OpenableNameOf(name)).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return ok != 0;
  };
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!identity(a, first) || !identity(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

NameClash ClashOfNames(TextView input, TextView output) {
  return OrdinalCompare(ExpandFileName(input), ExpandFileName(output)) == 0 ||
                 SameFile(input, output)
             ? NameClash::kSameName
             : NameClash::kNone;
}

NameClash ClashOfOneFile() { return NameClash::kSameName; }

Text CurrentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return Text();
    if (n < buffer.size()) {
      buffer.resize(n);
      return FromWide(buffer);
    }
    buffer.resize(n);  // n is the room needed, the terminating zero included
  }
}

// The system's full-path function: the current directory and drive, "." and ".." by text,
// "/" turned into "\"; links are not followed and the entry need not exist.
Text ExpandFileName(TextView name) {
  if (name.empty()) return Text();
  const std::wstring wide = Wide(name);
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return Text(name);
    if (n < buffer.size()) {
      buffer.resize(n);
      return FromWide(buffer);
    }
    buffer.resize(n);
  }
}

Text DevicePathOf(TextView name) {
  if (name.empty()) return Text();
  Text full = ExpandFileName(name);
  if (full.size() > 4 && full.compare(0, 4, u"\\\\.\\") == 0) return full;
  return Text();
}

bool DeviceLooksLikeFile(TextView name, TextView device_path) {
  if (name.size() >= 4 && (name.substr(0, 4) == u"\\\\.\\" || name.substr(0, 4) == u"//./")) {
    return false;  // written in the device namespace: a device on purpose
  }
  // The system drops a trailing colon and blanks from a device name (NUL:, "CON ").
  size_t end = name.size();
  while (end > 0 && (name[end - 1] == u':' || name[end - 1] == u' ')) --end;
  const TextView trimmed = name.substr(0, end);
  const size_t start = trimmed.find_last_of(u"\\/:");
  const TextView last = start == TextView::npos ? trimmed : trimmed.substr(start + 1);
  const size_t separator = device_path.find_last_of(u'\\');
  const TextView device = device_path.substr(separator == TextView::npos ? 0 : separator + 1);
  return OrdinalCompare(last, device) != 0;
}

Text LongPathFormOf(TextView full_path) {
  if (full_path.size() < MAX_PATH) return Text(full_path);
  if (full_path.substr(0, 4) == u"\\\\?\\" || full_path.substr(0, 4) == u"\\\\.\\") {
    return Text(full_path);
  }
  if (full_path.substr(0, 2) == u"\\\\") return u"\\\\?\\UNC\\" + Text(full_path.substr(2));
  if (full_path.size() >= 3 && full_path[1] == u':' && full_path[2] == u'\\') {
    return u"\\\\?\\" + Text(full_path);
  }
  return Text(full_path);
}

Text OpenableNameOf(TextView name) {
  const Text full = ExpandFileName(name);
  return full.size() < MAX_PATH ? Text(name) : LongPathFormOf(full);
}

Text FolderOfName(TextView name) {
  const Text full = ExpandFileName(name);
  const size_t separator = full.find_last_of(u"\\/");
  if (separator == Text::npos) return full;
  // The root of a drive keeps its separator ("C:\"); a share's root stays as it is.
  if (separator == 2 && full.size() > 1 && full[1] == u':') return full.substr(0, 3);
  return full.substr(0, separator);
}

}  // namespace rtl
