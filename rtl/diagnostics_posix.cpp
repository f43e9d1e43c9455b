/*
 * Pushes the bytes to descriptor 2, resuming after short writes and interrupted calls, and gives
 * up silently on other errors.
 */
#include <unistd.h>

#include <cerrno>

#include "rtl/diagnostics.h"

namespace rtl {

void WriteStderrBytes(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;  // Retry
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace rtl
