// Shared pieces of the fuzz targets: the entry points libFuzzer calls, a check that stops
// the run with a readable report, and the process set-up every target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rtl/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

// Prints what failed and aborts, so that libFuzzer keeps the input as a crash and the
// corpus replay fails.
[[noreturn]] inline void Fail(const char* file, int line, const char* what,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, what, detail.c_str());
  std::abort();
}

#define FUZZ_CHECK(condition, detail)                                         \
  do {                                                                        \
    if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

// Code units as hex, for reports.
std::string Hex(rtl::TextView text);
std::string Hex(std::string_view bytes);

// The process state the program's start-up would set: UTF-8 code page, German collation,
// decimal comma. Called once.
void StartUp();

}  // namespace fuzz
