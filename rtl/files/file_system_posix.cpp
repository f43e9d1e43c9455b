#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "rtl/files/file_io.h"
#include "rtl/files/file_system.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"

namespace rtl {
namespace {

// The name as the system takes it; false for a name the code page cannot encode, which
// names no entry this program can reach.
bool Native(TextView name, std::string& native) {
  try {
    native = NativeFileName(name);
    return true;
  } catch (const EEncodingError&) {
    return false;
  }
}

bool StatName(TextView name, struct stat& info) {
  std::string native;
  return Native(name, native) && ::stat(native.c_str(), &info) == 0;
}

}  // namespace

EntryKind EntryKindOf(TextView name) {
  struct stat info;
  if (!StatName(name, info)) return EntryKind::Missing;
  return S_ISDIR(info.st_mode) ? EntryKind::Directory : EntryKind::Other;
}

bool FileExists(TextView name) {
  std::string native;
  struct stat info;
  if (!Native(name, native) || ::lstat(native.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return false;
  if (!S_ISLNK(info.st_mode)) return true;
  struct stat target;
  if (::stat(native.c_str(), &target) != 0 || S_ISDIR(target.st_mode)) return false;
  // O_NONBLOCK: a link to a FIFO must not hang the check waiting for a writer.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int64_t FileSize(TextView name) {
  struct stat info;
  if (!StatName(name, info)) return -1;
  // A pipe or a device reports 0 whatever it will deliver: its size is unknown, not empty.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool SameFile(TextView a, TextView b) {
  struct stat first;
  struct stat second;
  if (!StatName(a, first) || !StatName(b, second)) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

NameClash ClashOfNames(TextView input, TextView output) {
  if (ExpandFileName(input) == ExpandFileName(output)) return NameClash::kSameName;
  return SameFile(input, output) ? NameClash::kSameFile : NameClash::kNone;
}

NameClash ClashOfOneFile() { return NameClash::kSameFile; }

Text ExpandFileName(TextView name) { return ExpandFileName(name, CurrentDirectory()); }

Text FolderOfName(TextView name) {
  const Text full = ExpandFileName(name);
  const size_t slash = full.rfind(u'/');
  if (slash == Text::npos || slash == 0) return u"/";
  return full.substr(0, slash);
}

Text CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return DecodeFileName(buffer.data());
    if (errno != ERANGE) return Text();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace rtl
