// The save: the result file is opened by the kernel, with its own rules for links,
// permissions and mounts, and then replaced whole through a temporary file in the folder
// that holds it, or written in place where a replacement would lose something or cannot
// be made.
#include <fcntl.h>
#include <linux/falloc.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/file_io_posix.h"
#include "rtl/os_error.h"
#include "rtl/signals_posix.h"

namespace rtl {
namespace {

Text Reason(int os_error) { return SystemErrorText(os_error); }

[[noreturn]] void FailWriting(int os_error) {
  throw EInOutError(IoFailureOf(os_error), Reason(os_error));
}

[[noreturn]] void FailOpening(TextView file_name, int os_error) {
  throw EFCreateError(file_name, IoFailureOf(os_error), Reason(os_error));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name cut at its last "/": the folder part ("." without one, "/" for the root) and the
// entry's own name.
std::pair<std::string, std::string> SplitName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A folder opened by the kernel, relative to `at`. A folder that may be searched but not
// read (mode 0311) still serves as the place of a rename, through O_PATH.
int OpenFolder(int at, const std::string& path) {
  const int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool ReadLinkAt(int folder, const std::string& name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    if (buffer.size() >= (size_t{1} << 16)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

// The entry that names the open file: the folder the name leads to (for a link, the
// folder of its target as the link reads) and the entry's name in it, checked to be the
// very file that is open (device and inode). Links are only read here, never followed by
// name: the kernel has followed them when it opened the file, with its own rules. False
// when no entry matches (the name was changed meanwhile, or leads through "." or "..").
bool FindEntry(const std::string& native, const struct stat& opened, Descriptor& folder,
               std::string& name) {
  auto [folder_path, entry] = SplitName(native);
  folder.Reset(OpenFolder(AT_FDCWD, folder_path));
  for (int hops = 0; hops < 40; ++hops) {
    if (folder.get() < 0 || entry.empty() || entry == "." || entry == "..") return false;
    struct stat info;
    if (::fstatat(folder.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(info.st_mode)) {
      if (!SameFile(info, opened)) return false;
      name = entry;
      return true;
    }
    std::string target;
    if (!ReadLinkAt(folder.get(), entry, target)) return false;
    auto [target_folder, target_entry] = SplitName(target);
    folder.Reset(OpenFolder(folder.get(), target_folder));
    entry = target_entry;
  }
  return false;
}

// Six characters that nobody can foresee, for the temporary file's name.
std::string UnpredictableSuffix() {
  static const char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // No entropy yet (early boot): the clock and the process still differ from run to run;
    // O_EXCL keeps the creation safe in any case.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                   static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec);
    for (unsigned char& r : random) {
      r = static_cast<unsigned char>(mix);
      mix = mix >> 8 | mix << 56;
    }
  }
  std::string suffix;
  for (const unsigned char r : random) suffix += kCharacters[r % (sizeof kCharacters - 1)];
  return suffix;
}

// Creates ".<name>.XXXXXX" in the folder, exclusively, under an unpredictable name, as
// mkostemp does, but relative to the folder's descriptor. Gives the descriptor, or -1 with
// errno set.
int CreateTemporary(int folder, const std::string& name, mode_t mode, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = "." + name + "." + UnpredictableSuffix();
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// The folder takes no new file there (no write permission, a read-only file system under
// a writable bind-mounted file, a name too long for the added characters): the result
// can still be written in place.
bool NoRoomForATemporaryFile(int os_error) {
  return os_error == EACCES || os_error == EPERM || os_error == EROFS || os_error == ENAMETOOLONG;
}

// The rename cannot be made, but the file can be written: a bind-mounted file (EBUSY), a
// file of another user in a sticky folder (EPERM, EACCES), another file system (EXDEV).
bool RenameNotPossibleHere(int os_error) {
  return os_error == EBUSY || os_error == EPERM || os_error == EACCES || os_error == EXDEV;
}

// The names of the extended attributes (access control lists among them); false when
// they cannot be listed. A file system without them has none.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::string list(static_cast<size_t>(size), '\0');
  size = ::flistxattr(fd, list.data(), list.size());
  if (size < 0) return false;
  list.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('\0', at);
    if (end == std::string::npos) break;
    if (end > at) names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// Gives the new file the owner, the group, the permission bits and the extended
// attributes (access control lists among them) of the old one. False when any of them
// cannot be kept: the caller then writes the old file in place instead, so that nothing
// of it is lost by the replacement.
bool KeepAttributes(int old_fd, const struct stat& old_info, int new_fd) {
  // A new file belongs to the process; another owner or group only by fchown (root, or a
  // group the user belongs to). A change of owner clears set-id bits: the mode comes later.
  if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid()) {
    if (::fchown(new_fd, old_info.st_uid, old_info.st_gid) != 0) return false;
  }
  std::vector<std::string> old_names;
  std::vector<std::string> new_names;
  if (!AttributeNames(old_fd, old_names) || !AttributeNames(new_fd, new_names)) return false;
  // What the folder's default list gave the new file, and the old file lacks, goes.
  for (const std::string& name : new_names) {
    if (std::find(old_names.begin(), old_names.end(), name) != old_names.end()) continue;
    if (::fremovexattr(new_fd, name.c_str()) != 0) return false;
  }
  for (const std::string& name : old_names) {
    const ssize_t size = ::fgetxattr(old_fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::string value(static_cast<size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(old_fd, name.c_str(), value.data(), value.size());
    if (got < 0) return false;
    value.resize(static_cast<size_t>(got));
    if (::fsetxattr(new_fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  if (::fchmod(new_fd, old_info.st_mode & 07777) != 0) return false;
  struct stat now;
  return ::fstat(new_fd, &now) == 0 && now.st_uid == old_info.st_uid &&
         now.st_gid == old_info.st_gid && (now.st_mode & 07777) == (old_info.st_mode & 07777);
}

// Makes the folder's change durable; a folder that cannot be synced (some file systems
// refuse, an O_PATH descriptor cannot) keeps the change all the same.
void SyncFolder(int folder) { (void)::fsync(folder); }

enum class Replaced { kYes, kWriteInPlace };

// Writes the result into a new temporary file beside the old one and renames it over it,
// so that the name holds either the old file or the whole new one. The terminating
// signals that the caller did not ignore stay blocked meanwhile, so that none ends the
// process between the temporary file's creation and its removal or rename; one that came
// meanwhile takes effect when the guard goes, after the temporary file is gone. Gives
// kWriteInPlace, having changed nothing, where the replacement would lose something of the
// old file or cannot be made; raises on every other failure (a full disk among them),
// after removing the temporary file.
Replaced ReplaceExisting(int old_fd, const struct stat& old_info, int folder,
                         const std::string& name, std::string_view bytes) {
  const signals::BlockTerminating blocked;
  std::string temporary;
  Descriptor fd(CreateTemporary(folder, name, 0600, temporary));
  if (fd.get() < 0) {
    const int error = errno;
    if (NoRoomForATemporaryFile(error)) return Replaced::kWriteInPlace;
    FailWriting(error);
  }
  if (!KeepAttributes(old_fd, old_info, fd.get())) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return Replaced::kWriteInPlace;
  }
  int error = WriteDescriptor(fd.get(), bytes, &blocked);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && blocked.SignalWaiting()) error = EINTR;
  if (fd.Close() != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    error = errno;
    if (RenameNotPossibleHere(error)) {
      ::unlinkat(folder, temporary.c_str(), 0);
      return Replaced::kWriteInPlace;
    }
  }
  if (error != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    // EINTR: a terminating signal is waiting; it takes effect as the mask is restored.
    FailWriting(error);
  }
  SyncFolder(folder);
  return Replaced::kYes;
}

enum class Created { kYes, kNameTaken, kCreateDirectly };

// A result that did not exist: written into a temporary file and renamed to its name
// only when whole, so that a failed or interrupted save leaves no file behind. Gives
// kNameTaken, having changed nothing, when an entry of that name came meanwhile, and
// kCreateDirectly when the folder takes the file but no temporary name beside it.
Created CreateNew(TextView file_name, int folder, const std::string& name, std::string_view bytes) {
  const signals::BlockTerminating blocked;
  std::string temporary;
  // 0666 at creation: the umask, or the folder's default access list, applies as to any
  // new file.
  Descriptor fd(CreateTemporary(folder, name, 0666, temporary));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENAMETOOLONG) return Created::kCreateDirectly;
    FailOpening(file_name, error);
  }
  int error = WriteDescriptor(fd.get(), bytes, &blocked);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && blocked.SignalWaiting()) error = EINTR;
  if (fd.Close() != 0 && error == 0) error = errno;
  if (error == 0 &&
      ::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno;
    // A file system without the no-replace rename: the name was free a moment ago.
    if (error == EINVAL && ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) {
      error = 0;
    }
  }
  if (error != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    if (error == EEXIST) return Created::kNameTaken;
    FailWriting(error);
  }
  SyncFolder(folder);
  return Created::kYes;
}

// A file the save itself created (directly, or where a link that led nowhere points): it
// is removed again when the save fails, so that a failed save leaves no file behind.
class CreatedFile {
 public:
  CreatedFile(int fd, const std::string& native) {
    struct stat info;
    if (::fstat(fd, &info) == 0 && FindEntry(native, info, folder_, name_)) identity_ = info;
  }
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;
  ~CreatedFile() {
    if (kept_ || folder_.get() < 0) return;
    struct stat info;
    if (::fstatat(folder_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(info, identity_)) {
      ::unlinkat(folder_.get(), name_.c_str(), 0);
    }
  }
  void Keep() { kept_ = true; }

 private:
  Descriptor folder_;
  std::string name_;
  struct stat identity_ {};
  bool kept_ = false;
};

// Writes the result over the open file's content. For a regular file the new size is
// reserved first, so that a full disk or a file-size limit fails before the old content is
// touched; the old content beyond the new size is cut off afterwards.
void WriteInPlace(int fd, const struct stat& info, std::string_view bytes,
                  const signals::BlockTerminating* watched) {
  if (S_ISREG(info.st_mode)) {
    const auto size = static_cast<off_t>(bytes.size());
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes.size() > limit.rlim_cur) {
      FailWriting(EFBIG);
    }
    if (size > info.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
      const int error = errno;
      // Without reservations (some file systems have none) the write itself tells.
      if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) {
        // Gives back what was reserved beyond the end; should that fail, only the
        // reservation stays, the content is untouched.
        if (::ftruncate(fd, info.st_size) != 0) {
        }
        FailWriting(error);
      }
    }
  }
  const int error = WriteDescriptor(fd, bytes, watched);
  if (error != 0) FailWriting(error);
  if (S_ISREG(info.st_mode) && info.st_size > static_cast<off_t>(bytes.size()) &&
      ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    FailWriting(errno);
  }
}

void CloseChecked(Descriptor& fd) {
  if (fd.Close() != 0) FailWriting(errno);
}

Text SameAsTheList() {
  return u"Die Outdatei ist die Datei, aus der die Wortliste gelesen wurde; sie wird nicht "
         u"\u00FCberschrieben";
}

}  // namespace

void WriteWholeFile(TextView file_name, std::string_view bytes, const FileIdentity& read) {
  const std::string native = NativeFileName(file_name);
  // The kernel opens the result: its rules for links in sticky folders
  // (fs.protected_symlinks), for permissions and for mounts apply as for any program.
  Descriptor out(::open(native.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  int error = out.get() < 0 ? errno : 0;
  bool created = false;
  // No such file: a new one. Twice at most, for an entry of that name that comes meanwhile.
  for (int attempt = 0; out.get() < 0 && error == ENOENT && attempt < 2; ++attempt) {
    auto [folder_path, name] = SplitName(native);
    Descriptor folder(OpenFolder(AT_FDCWD, folder_path));
    if (folder.get() < 0) FailOpening(file_name, errno);
    struct stat entry;
    const bool link = ::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(entry.st_mode);
    int create = O_CREAT | O_EXCL;
    if (link) {
      // A link that leads to no file yet: the kernel creates the file it leads to, by its
      // own rules for links (a link in a sticky folder may be refused).
      create = O_CREAT;
    } else {
      switch (CreateNew(file_name, folder.get(), name, bytes)) {
        case Created::kYes:
          return;
        case Created::kNameTaken:
          out.Reset(::open(native.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
          error = out.get() < 0 ? errno : 0;
          continue;
        case Created::kCreateDirectly:
          break;
      }
    }
    out.Reset(::open(native.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | create, 0666));
    error = out.get() < 0 ? errno : 0;
    // Through a link the kernel may also have opened a file that came meanwhile: only an
    // empty one counts as made here (removing an empty file on failure loses nothing).
    struct stat made;
    created = out.get() >= 0 && (!link || (::fstat(out.get(), &made) == 0 && made.st_size == 0));
    if (error == EEXIST) {  // came meanwhile: an existing file after all
      out.Reset(::open(native.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
      error = out.get() < 0 ? errno : 0;
    }
  }
  if (out.get() < 0) FailOpening(file_name, error);
  struct stat info;
  if (::fstat(out.get(), &info) != 0) FailWriting(errno);
  if (read.known && static_cast<uint64_t>(info.st_dev) == read.device &&
      static_cast<uint64_t>(info.st_ino) == read.file) {
    throw EFCreateError(file_name, IoResult::kAccessDenied, SameAsTheList());
  }
  if (created) {
    // Written under the same guard as a temporary file: a failure or a terminating signal
    // removes it again.
    const signals::BlockTerminating blocked;
    CreatedFile remove_on_failure(out.get(), native);
    WriteInPlace(out.get(), info, bytes, &blocked);
    if (blocked.SignalWaiting()) FailWriting(EINTR);
    CloseChecked(out);
    remove_on_failure.Keep();
    return;
  }
  // A regular file with a single name is replaced whole where nothing of it is lost. A
  // device, a FIFO, a file with further hard links (a rename would part it from its other
  // names), and a file whose entry cannot be found from the open file are written in place.
  if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
    Descriptor folder;
    std::string name;
    if (FindEntry(native, info, folder, name) &&
        ReplaceExisting(out.get(), info, folder.get(), name, bytes) == Replaced::kYes) {
      return;
    }
  }
  WriteInPlace(out.get(), info, bytes, nullptr);
  CloseChecked(out);
}

}  // namespace rtl
