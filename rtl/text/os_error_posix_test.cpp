#include <gtest/gtest.h>

#include <cerrno>

#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"

namespace rtl {
namespace {

// An errno takes a designed code's text only where it means that code; any other keeps
// its own number beside the system's reason, so that EIO (5 on Linux) never reads as
// "Dateizugriff verweigert" (the designed 5).
TEST(IoFailureOf, DesignedCodesOnlyWhereTheErrnoMeansThem) {
  struct Case {
    int os_error;
    IoResult code;
  } cases[] = {
      {ENOENT, IoResult::kFileNotFound},     {ENOTDIR, IoResult::kPathNotFound},
      {EMFILE, IoResult::kTooManyOpenFiles}, {ENFILE, IoResult::kTooManyOpenFiles},
      {EACCES, IoResult::kAccessDenied},     {EPERM, IoResult::kAccessDenied},
      {EROFS, IoResult::kAccessDenied},      {ENOSPC, IoResult::kDiskFull},
      {EDQUOT, IoResult::kDiskFull},         {EFBIG, IoResult::kDiskFull},
      {EPIPE, IoResult::kBrokenPipe},        {EBADF, IoResult::kNotOpenForOutput},
      {EIO, IoResult::kSystemError},         {ENXIO, IoResult::kSystemError},
      {EINVAL, IoResult::kSystemError},
  };
  for (const Case& c : cases) {
    const IoFailure failure = IoFailureOf(c.os_error);
    EXPECT_EQ(c.code, failure.code) << c.os_error;
    EXPECT_TRUE(failure.Failed()) << c.os_error;
  }
}

TEST(IoFailureOf, AnErrnoWithoutACodeShowsItsNumberAndReason) {
  const EInOutError error(IoFailureOf(EIO), SystemErrorText(EIO));
  const Text expected = u"E/A-Fehler " + IntToText(EIO) + u" (" + SystemErrorText(EIO) + u")";
  EXPECT_EQ(TextToUtf8(expected), TextToUtf8(error.Message()));
  EXPECT_NE(u"Dateizugriff verweigert", error.Message());
  EXPECT_EQ(IoResult::kSystemError, error.Code());
  EXPECT_EQ(EIO, error.Failure().os_error);
}

}  // namespace
}  // namespace rtl
