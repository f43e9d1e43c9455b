#include <windows.h>

#include "rtl/diagnostics.h"

namespace rtl {

void WriteStderrBytes(const std::string& bytes) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(err, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                   nullptr) ||
        n == 0) {
      return;
    }
    done += n;
  }
}

}  // namespace rtl
