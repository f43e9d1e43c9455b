/*
 * Reads a whole file or an open descriptor into a string and writes a byte string to a descriptor,
 * retrying interrupted calls and waiting where a non-blocking descriptor is not ready.
 * ReadWholeFile opens and checks the file, then leaves the loop to ReadDescriptorToEnd. Failed
 * reads raise, while a failed write returns its errno value (0 for success), so that a caller can
 * clean up first. A WriteWatch can stop a write between pieces.
 */
#include "rtl/files/file_io_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "rtl/files/file_io.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"

namespace rtl {
namespace {

// Word lists are held with 32-bit counts: 2 GiB and more is refused, never wrapped.
constexpr uint64_t kMaxFileSize = (uint64_t{1} << 31) - 1;

// A descriptor that the parent made non-blocking (node, Python) gives EAGAIN where a
// blocking one would wait: wait for it, as a blocking one would.
void WaitUntilReady(int fd, short events) {
  struct pollfd ready {
    fd, events, 0
  };
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

// The argument is evaluated before the old descriptor is closed, so a new one may be opened
// relative to the one still held. Passing the held descriptor itself would leave a closed number
// here.
void Descriptor::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int Descriptor::Close() {
  const int r = ::close(fd_);
  // Forgotten even when close fails: Linux has released the number by then, and a second close
  // could hit a descriptor opened since.
  fd_ = -1;
  return r;
}

std::string NativeFileName(TextView file_name) { return EncodeFileName(file_name); }

std::string ReadWholeFile(TextView file_name, FileIdentity* identity,
                          const std::function<void()>& between_reads) {
  const std::string native = NativeFileName(file_name);
  Descriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    throw EFOpenError(file_name, IoFailureOf(error), SystemErrorText(error));
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    throw EInOutError(IoFailureOf(error), SystemErrorText(error));
  }
  // open with O_RDONLY succeeds on a folder and only read would fail, so it is refused here as an
  // opening error.
  if (S_ISDIR(info.st_mode)) {
    throw EFOpenError(file_name, IoResult::kAccessDenied, SystemErrorText(EISDIR));
  }
  if (identity != nullptr) {
    *identity =
        FileIdentity{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  }
  std::string bytes;
  if (S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
      throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
    }
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  // Read to the end rather than trusting the size: pipes and growing files have none. On
  // a terminal what is typed is the list: nothing else may read it meanwhile.
  ReadDescriptorToEnd(fd.get(), bytes, ::isatty(fd.get()) ? nullptr : between_reads);
  return bytes;
}

void ReadDescriptorToEnd(int fd, std::string& bytes, const std::function<void()>& between_reads) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilReady(fd, POLLIN);
        continue;
      }
      const int error = errno;
      throw EInOutError(IoFailureOf(error), SystemErrorText(error));
    }
    if (n == 0) break;
    // Tested before appending, so the string never grows past 2^31 - 1 bytes, counting what it
    // held at the call.
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileSize) {
      throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
    }
    bytes.append(chunk, static_cast<size_t>(n));
    if (between_reads) between_reads();
  }
}

namespace {

class StopOnSignal final : public WriteWatch {
 public:
  explicit StopOnSignal(const signals::BlockTerminating* watched) : watched_(watched) {}
  bool StopBeforePiece() override { return watched_ != nullptr && watched_->SignalWaiting(); }

 private:
  const signals::BlockTerminating* watched_;
};

}  // namespace

int WriteDescriptor(int fd, std::string_view bytes, const signals::BlockTerminating* watched) {
  StopOnSignal watch(watched);
  // The pointer to a WriteWatch selects the other overload, so this is no recursion.
  return WriteDescriptor(fd, bytes, &watch);
}

int WriteDescriptor(int fd, std::string_view bytes, WriteWatch* watch) {
  constexpr size_t kBlock = size_t{1} << 20;
  size_t done = 0;
  while (done < bytes.size()) {
    // Asked before each attempt, retries included: 2.5 MiB written without short writes asks three
    // times. Bytes already written stay, and a signal after the last piece goes unnoticed here.
    if (watch != nullptr && watch->StopBeforePiece()) return EINTR;
    const size_t size = std::min(kBlock, bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, size);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilReady(fd, POLLOUT);
        continue;
      }
      return errno;
    }
    // Without this, a write that makes no progress would loop forever.
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace rtl
