#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/os_error.h"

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

}  // namespace

std::string NativeFileName(TextView file_name) { return EncodeAnsi(file_name); }

std::string ReadWholeFile(TextView file_name) {
  const std::string native = NativeFileName(file_name);
  Descriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw EFOpenError(file_name, IoResultFromOsError(errno));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) throw EInOutError(IoResultFromOsError(errno));
  if (S_ISDIR(info.st_mode)) throw EFOpenError(file_name, 5);
  std::string bytes;
  if (S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) throw EInOutError(8);
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  // Read to the end rather than trusting the size: pipes and growing files have none.
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      throw EInOutError(IoResultFromOsError(errno));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileSize) throw EInOutError(8);
    bytes.append(chunk, static_cast<size_t>(n));
  }
  return bytes;
}

void WriteWholeFile(TextView file_name, std::string_view bytes) {
  const std::string native = NativeFileName(file_name);
  Descriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw EFCreateError(file_name, IoResultFromOsError(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      throw EInOutError(IoResultFromOsError(errno));
    }
    done += static_cast<size_t>(n);
  }
  if (fd.Close() != 0) throw EInOutError(IoResultFromOsError(errno));
}

}  // namespace rtl
