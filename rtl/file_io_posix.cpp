#include "rtl/file_io_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/os_error.h"
#include "rtl/signals_posix.h"

namespace rtl {
namespace {

// Word lists are held with 32-bit counts: 2 GiB and more is refused, never wrapped.
constexpr uint64_t kMaxFileSize = (uint64_t{1} << 31) - 1;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result; the destructor then does nothing.
  int Close() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

Text TooLarge() { return u"Die Datei ist 2 GiB gro\u00DF oder gr\u00F6\u00DFer"; }

}  // namespace

std::string NativeFileName(TextView file_name) { return EncodeFileName(file_name); }

std::string ReadWholeFile(TextView file_name) {
  const std::string native = NativeFileName(file_name);
  Descriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    throw EFOpenError(file_name, IoResultFromOsError(error), SystemErrorText(error));
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    throw EInOutError(IoResultFromOsError(error), SystemErrorText(error));
  }
  if (S_ISDIR(info.st_mode)) throw EFOpenError(file_name, 5, SystemErrorText(EISDIR));
  std::string bytes;
  if (S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) throw EInOutError(8, TooLarge());
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  // Read to the end rather than trusting the size: pipes and growing files have none.
  ReadDescriptorToEnd(fd.get(), bytes);
  return bytes;
}

void ReadDescriptorToEnd(int fd, std::string& bytes) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      const int error = errno;
      throw EInOutError(IoResultFromOsError(error), SystemErrorText(error));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileSize) throw EInOutError(8, TooLarge());
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

namespace {

Text Reason(int os_error) { return SystemErrorText(os_error); }

// Writes every byte to the descriptor; gives 0 or the errno of the failure. Between
// blocks it looks whether a terminating signal is waiting (they are blocked meanwhile):
// gives EINTR then, so that the caller can clean up before the signal takes effect.
int WriteAll(int fd, std::string_view bytes, const signals::BlockTerminating* watched) {
  constexpr size_t kBlock = size_t{1} << 20;
  size_t done = 0;
  while (done < bytes.size()) {
    if (watched != nullptr && watched->SignalWaiting()) return EINTR;
    const size_t size = std::min(kBlock, bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, size);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Follows symbolic links from `path` to the name of the entry they lead to (which need
// not exist). The result file replaces that entry, so the link itself stays a link.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return path;
    target.resize(static_cast<size_t>(n));
    if (target.empty() || target[0] == '/') {
      path = target;
    } else {
      const size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
  }
  return path;  // a loop: opening it fails with ELOOP and reports that
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes the result into a new temporary file beside `target` and renames it over the
// target, so that the target is either the earlier file or the whole new one. Gives
// false, having changed nothing, when the folder takes no new file (the caller then
// writes the target directly); raises on every other failure, after removing the
// temporary file.
bool ReplaceWhole(TextView file_name, const std::string& target, const struct stat* existing,
                  std::string_view bytes) {
  // The terminating signals stay blocked while the result is written, so that none of
  // them can end the process between the temporary file's creation and its removal or
  // rename; one that came meanwhile takes effect when the guard goes.
  const signals::BlockTerminating blocked;
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // mkostemp makes an unpredictable name and creates the file exclusively (O_EXCL).
  std::string temporary = FolderOf(target) + "/." + base + ".XXXXXX";
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (existing != nullptr && (error == EACCES || error == EPERM || error == EROFS)) return false;
    throw EFCreateError(file_name, IoResultFromOsError(error), Reason(error));
  }
  int error = 0;
  if (existing != nullptr) {
    // The owner and group first (a change of owner clears set-id bits), then the mode;
    // a process that may not give the file away keeps its own ownership.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      if (::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0 &&
          ::fchown(fd.get(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
        // Neither: the new file keeps the process's own owner and group.
      }
    }
    if (::fchmod(fd.get(), existing->st_mode & 07777) != 0) error = errno;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd.get(), 0666 & ~mask) != 0) error = errno;
  }
  if (error == 0) error = WriteAll(fd.get(), bytes, &blocked);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && blocked.SignalWaiting()) error = EINTR;
  if (fd.Close() != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    // EINTR: a terminating signal is waiting; it takes effect as the mask is restored.
    throw EInOutError(IoResultFromOsError(error), Reason(error));
  }
  // The rename itself is made durable with the folder; a folder that cannot be synced
  // (some file systems refuse) leaves the new file in place all the same.
  Descriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) (void)::fsync(folder.get());
  return true;
}

// Creates or truncates the file and writes it in place: for what cannot be replaced by a
// rename (devices, FIFOs, files with further hard links, folders that take no new file).
void WriteInPlace(TextView file_name, const std::string& native, std::string_view bytes) {
  Descriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    const int error = errno;
    throw EFCreateError(file_name, IoResultFromOsError(error), Reason(error));
  }
  const int error = WriteAll(fd.get(), bytes, nullptr);
  if (error != 0) throw EInOutError(IoResultFromOsError(error), Reason(error));
  if (fd.Close() != 0) {
    const int close_error = errno;
    throw EInOutError(IoResultFromOsError(close_error), Reason(close_error));
  }
}

}  // namespace

int WriteDescriptor(int fd, std::string_view bytes) { return WriteAll(fd, bytes, nullptr); }

void WriteWholeFile(TextView file_name, std::string_view bytes) {
  const std::string native = NativeFileName(file_name);
  const std::string target = FollowLinks(native);
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) {
    // No such file yet: a new one, made whole. A name that cannot be examined (a missing
    // folder, no permission) fails at the creation below with its reason.
    if (errno == ENOENT && ReplaceWhole(file_name, target, nullptr, bytes)) return;
  } else if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
    // A file the user may not write stays protected: a rename in a writable folder would
    // replace it all the same, so it goes to the in-place write, which is refused.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 &&
        ReplaceWhole(file_name, target, &info, bytes)) {
      return;
    }
  }
  // A device, a FIFO, a file with further hard links (a rename would part it from its
  // other names), a write-protected file, a folder (the creation fails), or a folder that
  // takes no new file.
  WriteInPlace(file_name, native, bytes);
}

}  // namespace rtl
