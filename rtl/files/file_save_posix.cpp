// The save: the result file is opened by the kernel, with its own rules for links,
// permissions and mounts, and then replaced whole through a temporary file in the folder
// that holds it, or written in place where a replacement would lose something or cannot
// be made.
// Needs Linux, not just POSIX: O_TMPFILE, linkat through /proc/self/fd, renameat2,
// fallocate, FS_IOC_GETFLAGS and getrandom.
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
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

#include "rtl/files/file_io.h"
#include "rtl/files/file_io_posix.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"
#include "rtl/threads/signals_posix.h"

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

// The name of a temporary file of `name`: ".<name>.XXXXXX", unpredictable.
std::string TemporaryName(const std::string& name) {
  return "." + name + "." + UnpredictableSuffix();
}

// True when the temporary name of `name` passes the folder's limit for one name.
bool TemporaryNameTooLong(int folder, const std::string& name) {
  long limit = ::fpathconf(folder, _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  return TemporaryName(name).size() > static_cast<size_t>(limit);
}

// Creates ".<name>.XXXXXX" in the folder, exclusively, under an unpredictable name, as
// mkostemp does, but relative to the folder's descriptor. Gives the descriptor, or -1 with
// errno set.
int CreateNamedTemporary(int folder, const std::string& name, mode_t mode, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(name);
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// Gives the unnamed file `fd` the name `target` in the folder; fails with EEXIST when the
// name is taken. AT_EMPTY_PATH needs a capability that not every process has; the
// descriptor's entry in /proc serves the others (a chroot may lack /proc).
int LinkUnnamed(int fd, int folder, const std::string& target) {
  if (::linkat(fd, "", folder, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, path.c_str(), folder, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Gives the unnamed file a fresh unpredictable name of `name`'s temporary files.
int LinkUnnamedAsTemporary(int fd, int folder, const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(name);
    const int error = LinkUnnamed(fd, folder, temporary);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// An unnamed file in the folder (O_TMPFILE), or -1 where the system cannot give one a name
// afterwards: the file system has no unnamed files, or neither way of linking one works
// here. Decided with a throwaway file before anything is written, so that the save can
// still take a named temporary file instead.
int CreateUnnamed(int folder, const std::string& name, mode_t mode) {
  {
    Descriptor probe(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (probe.get() < 0) return -1;
    std::string probe_name;
    if (LinkUnnamedAsTemporary(probe.get(), folder, name, probe_name) != 0) return -1;
    ::unlinkat(folder, probe_name.c_str(), 0);
  }
  return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// The file the new result is written into before it takes the result's name. Where the
// system allows, it has no name until it is whole, so that nothing is left of it when the
// process is killed (SIGKILL, the OOM killer); elsewhere it is ".<name>.XXXXXX" from the
// start. A named one is removed again unless it was renamed.
class Temporary {
 public:
  Temporary(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() { Discard(); }

  // Gives 0 or the errno of the failure.
  int Create(mode_t mode) {
    if (TemporaryNameTooLong(folder_, name_)) return ENAMETOOLONG;
    fd_.Reset(CreateUnnamed(folder_, name_, mode));
    if (fd_.get() >= 0) return 0;
    fd_.Reset(CreateNamedTemporary(folder_, name_, mode, temporary_));
    return fd_.get() < 0 ? errno : 0;
  }
  int fd() const { return fd_.get(); }

  // Makes the written file durable. Gives 0 or the errno of the failure.
  int Sync() { return ::fsync(fd_.get()) != 0 ? errno : 0; }

  // Closes the file, having given an unnamed one its temporary name. Gives 0 or the errno
  // of the failure.
  int Finish() {
    if (temporary_.empty()) {
      const int error = LinkUnnamedAsTemporary(fd_.get(), folder_, name_, temporary_);
      if (error != 0) {
        temporary_.clear();
        return error;
      }
    }
    return fd_.Close() != 0 ? errno : 0;
  }

  // A new result: the whole file takes the name unless an entry of that name came
  // meanwhile (EEXIST). An unnamed file is linked there directly, without a rename.
  int TakeFreeName() {
    if (temporary_.empty()) {
      const int error = LinkUnnamed(fd_.get(), folder_, name_);
      if (error == 0) renamed_ = true;
      return error != 0 ? error : (fd_.Close() != 0 ? errno : 0);
    }
    if (fd_.Close() != 0) return errno;
    if (::renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) != 0) {
      // A file system without the no-replace rename: the name was free a moment ago.
      if (errno != EINVAL || ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        return errno;
      }
    }
    renamed_ = true;
    return 0;
  }

  // An existing result: after Finish, the whole file replaces it.
  int Replace() {
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return errno;
    renamed_ = true;
    return 0;
  }

  // Closes the file and removes its name, if it has one and was not renamed.
  void Discard() {
    fd_.Reset();
    if (!renamed_ && !temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
  }

 private:
  int folder_;
  std::string name_;
  Descriptor fd_;
  std::string temporary_;  // empty while the file has no name
  bool renamed_ = false;
};

// True when the folder only takes new entries (chattr +a, common for log folders): no
// entry there can be removed or renamed over, so a temporary file could neither replace
// the result nor be removed again. False where the flags cannot be read.
bool AppendOnlyFolder(int folder) {
  int flags = 0;
  return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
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
// process while the temporary file has a name; one that came meanwhile takes effect when
// the guard goes, after the temporary file is gone. Gives kWriteInPlace, having changed
// nothing, where the replacement would lose something of the old file or cannot be made;
// raises on every other failure (a full disk among them), after removing the temporary
// file.
Replaced ReplaceExisting(int old_fd, const struct stat& old_info, int folder,
                         const std::string& name, std::string_view bytes) {
  if (AppendOnlyFolder(folder)) return Replaced::kWriteInPlace;
  const signals::BlockTerminating blocked;
  Temporary temporary(folder, name);
  int error = temporary.Create(0600);
  if (error != 0) {
    if (NoRoomForATemporaryFile(error)) return Replaced::kWriteInPlace;
    FailWriting(error);
  }
  if (!KeepAttributes(old_fd, old_info, temporary.fd())) return Replaced::kWriteInPlace;
  error = WriteDescriptor(temporary.fd(), bytes, &blocked);
  if (error == 0) error = temporary.Sync();
  if (error == 0 && blocked.SignalWaiting()) error = EINTR;
  if (error == 0) error = temporary.Finish();
  if (error == 0) error = temporary.Replace();
  if (error != 0) {
    temporary.Discard();
    if (RenameNotPossibleHere(error)) return Replaced::kWriteInPlace;
    // EINTR: a terminating signal is waiting; it takes effect as the mask is restored.
    FailWriting(error);
  }
  SyncFolder(folder);
  return Replaced::kYes;
}

enum class Created { kYes, kNameTaken, kCreateDirectly };

// A result that did not exist: written into a temporary file that takes its name only
// when whole, so that a failed or interrupted save leaves no file behind. Gives
// kNameTaken, having changed nothing, when an entry of that name came meanwhile, and
// kCreateDirectly when the folder takes the file but no temporary file beside it.
Created CreateNew(TextView file_name, int folder, const std::string& name, std::string_view bytes) {
  if (AppendOnlyFolder(folder)) return Created::kCreateDirectly;
  const signals::BlockTerminating blocked;
  Temporary temporary(folder, name);
  // 0666 at creation: the umask, or the folder's default access list, applies as to any
  // new file.
  int error = temporary.Create(0666);
  if (error != 0) {
    if (error == ENAMETOOLONG) return Created::kCreateDirectly;
    FailOpening(file_name, error);
  }
  error = WriteDescriptor(temporary.fd(), bytes, &blocked);
  if (error == 0) error = temporary.Sync();
  if (error == 0 && blocked.SignalWaiting()) error = EINTR;
  if (error == 0) error = temporary.TakeFreeName();
  if (error != 0) {
    temporary.Discard();
    if (error == EEXIST) return Created::kNameTaken;
    FailWriting(error);
  }
  SyncFolder(folder);
  return Created::kYes;
}

// A file the save itself created (directly, or where a link that led nowhere points): it
// is removed again when the save fails, so that a failed save leaves no file behind. Where
// its name cannot be removed (an append-only folder), it is emptied instead, so that no
// part of a result is mistaken for a whole one.
class CreatedFile {
 public:
  CreatedFile(const Descriptor& fd, const std::string& native) : fd_(fd) {
    struct stat info;
    if (::fstat(fd.get(), &info) == 0 && FindEntry(native, info, folder_, name_)) identity_ = info;
  }
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;
  ~CreatedFile() {
    if (kept_) return;
    struct stat info;
    if (folder_.get() >= 0 &&
        ::fstatat(folder_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(info, identity_) && ::unlinkat(folder_.get(), name_.c_str(), 0) == 0) {
      return;
    }
    if (fd_.get() >= 0 && ::ftruncate(fd_.get(), 0) != 0) {
    }
  }
  void Keep() { kept_ = true; }

 private:
  const Descriptor& fd_;
  Descriptor folder_;
  std::string name_;
  struct stat identity_ {};
  bool kept_ = false;
};

// Watches the write of a regular file in place for the terminating signals that `blocked`
// holds back. A file the save created itself stops at any piece boundary (it is removed
// again). An existing file stops only until its old content is first written over (the
// caller cuts it back to its old size); from then on the write goes on to the end, so that
// the file holds the whole new result, and the notice tells the user why the signal waits.
class InPlaceWatch final : public WriteWatch {
 public:
  enum class Kind { kCreatedFile, kExistingFile };
  InPlaceWatch(const signals::BlockTerminating& blocked, Kind kind,
               InPlaceSignalNotice* notice = nullptr)
      : blocked_(blocked), kind_(kind), notice_(notice) {}

  bool StopBeforePiece() override {
    if (!blocked_.SignalWaiting()) return false;
    if (kind_ == Kind::kCreatedFile || !overwriting_) return true;
    NoteFinishing();
    return false;
  }

  // Called just before the first byte below the old end is written: true when a signal
  // waits and the write must stop with the old content untouched.
  bool StopBeforeOverwrite() {
    if (StopBeforePiece()) return true;
    overwriting_ = true;
    return false;
  }

  // The whole result is written and the file closed. A signal that came during the last
  // piece is told too: the file holds the new result, never silently.
  void Done() {
    if (kind_ == Kind::kExistingFile && overwriting_ && blocked_.SignalWaiting()) NoteFinishing();
    if (finishing_ && notice_ != nullptr) notice_->Finished();
  }

 private:
  void NoteFinishing() {
    if (finishing_) return;
    finishing_ = true;
    if (notice_ != nullptr) notice_->Finishing();
  }

  const signals::BlockTerminating& blocked_;
  Kind kind_;
  InPlaceSignalNotice* notice_;
  bool overwriting_ = false;
  bool finishing_ = false;
};

[[noreturn]] void FailWritingAndCutBack(int fd, off_t size, int os_error) {
  // Gives back what was added beyond the old end; should that fail, only the added part
  // stays, the old content is untouched.
  if (::ftruncate(fd, size) != 0) {
  }
  FailWriting(os_error);
}

// Makes sure the file can grow from its old size to `size` before any old byte is
// written over. A reservation where the file system has them; elsewhere the bytes that go
// beyond the old end are written there first and made durable (a network file system
// tells a full disk only then). Gives true when it wrote the part beyond the old end.
bool MakeRoom(int fd, off_t old_size, std::string_view bytes, InPlaceWatch* watch) {
  const auto size = static_cast<off_t>(bytes.size());
  if (size <= old_size) return false;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return false;
  const int error = errno;
  if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) {
    FailWritingAndCutBack(fd, old_size, error);
  }
  int written = ::lseek(fd, old_size, SEEK_SET) < 0 ? errno : 0;
  if (written == 0)
    written = WriteDescriptor(fd, bytes.substr(static_cast<size_t>(old_size)), watch);
  if (written == 0 && ::fsync(fd) != 0) written = errno;
  if (written != 0) FailWritingAndCutBack(fd, old_size, written);
  if (::lseek(fd, 0, SEEK_SET) < 0) FailWriting(errno);
  return true;
}

// Writes the result over the open file's content. For a regular file the room for the
// new size is made first, so that a full disk or a file-size limit fails before the old
// content is touched; the old content beyond the new size is cut off afterwards. Where an
// overwrite itself needs new blocks (copy-on-write file systems), a full disk can still
// fail it half-way. With `watch`, a terminating signal that comes before the old content
// is first written over cuts the file back to its old size and raises.
void WriteInPlace(int fd, const struct stat& info, std::string_view bytes, InPlaceWatch* watch) {
  std::string_view head = bytes;
  if (S_ISREG(info.st_mode)) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes.size() > limit.rlim_cur) {
      FailWriting(EFBIG);
    }
    if (MakeRoom(fd, info.st_size, bytes, watch)) {
      head = bytes.substr(0, static_cast<size_t>(info.st_size));
    }
    if (watch != nullptr && watch->StopBeforeOverwrite()) {
      FailWritingAndCutBack(fd, info.st_size, EINTR);
    }
  }
  const int error = WriteDescriptor(fd, head, watch);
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

void WriteWholeFile(TextView file_name, std::string_view bytes, const FileIdentity& read,
                    InPlaceSignalNotice* notice) {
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
    CreatedFile remove_on_failure(out, native);
    InPlaceWatch watch(blocked, InPlaceWatch::Kind::kCreatedFile);
    WriteInPlace(out.get(), info, bytes, &watch);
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
  if (S_ISREG(info.st_mode)) {
    // A file written over must hold the old or the new result, never a mix: a terminating
    // signal ends the save while the old content is untouched, and otherwise waits until
    // the write and the cut are done and the notice has told the user, and takes effect
    // then, as the guard goes. A FIFO, a terminal or a device stays interruptible.
    const signals::BlockTerminating blocked;
    InPlaceWatch watch(blocked, InPlaceWatch::Kind::kExistingFile, notice);
    WriteInPlace(out.get(), info, bytes, &watch);
    CloseChecked(out);
    watch.Done();
    return;
  }
  WriteInPlace(out.get(), info, bytes, nullptr);
  CloseChecked(out);
}

}  // namespace rtl
