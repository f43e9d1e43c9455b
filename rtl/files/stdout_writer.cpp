#include "rtl/files/stdout_writer.h"

#include <cstring>

#include "rtl/files/diagnostics.h"
#include "rtl/text/exceptions.h"

namespace rtl {
namespace {

constexpr size_t kBufferSize = 128;

struct Writer {
  bool open = false;
  bool flush_each = false;
  char buffer[kBufferSize];
  size_t fill = 0;
  IoFailure io_result;
  bool reader_gone = false;  // everything written from now on is dropped
  bool gone_to_raise = false;
  bool line_open = false;  // the last text written did not end its line
};

Writer& TheWriter() {
  static Writer writer;
  return writer;
}

bool EnsureOpen(Writer& w) {
  if (w.open) return true;
  const StdoutTarget target = OpenStdoutTarget();
  if (target.io_result.Failed()) {
    // Stays closed, so that the next output tries to open it again.
    w.io_result = target.io_result;
    return false;
  }
  w.open = true;
  w.flush_each = target.terminal;
  return true;
}

void WriteBuffer(Writer& w) {
  if (w.fill == 0) return;
  if (!w.reader_gone) {
    const IoFailure r = WriteStdoutTarget(w.buffer, w.fill);
    if (r.Failed() && MeansReaderGone(r)) {
      w.reader_gone = true;
      w.gone_to_raise = true;
    } else if (r.Failed()) {
      w.io_result = r;
    }
  }
  w.fill = 0;
}

void Append(Writer& w, std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t room = kBufferSize - w.fill;
    if (bytes.size() < room) {
      std::memcpy(w.buffer + w.fill, bytes.data(), bytes.size());
      w.fill += bytes.size();
      return;
    }
    std::memcpy(w.buffer + w.fill, bytes.data(), room);
    w.fill = kBufferSize;
    bytes.remove_prefix(room);
    WriteBuffer(w);
    if (w.io_result.Failed() || w.reader_gone) return;  // the rest is dropped
  }
}

void Check(Writer& w) {
  if (w.gone_to_raise) {
    // Once: a later write (a destructor closing a line while the run unwinds) is dropped.
    w.gone_to_raise = false;
    throw StandardOutputGone();
  }
  if (w.io_result.Failed()) {
    const IoFailure failure = w.io_result;
    w.io_result = IoFailure();
    throw EInOutError(failure);
  }
}

}  // namespace

void StdoutWrite(TextView text) {
  Writer& w = TheWriter();
  if (!text.empty() && !w.reader_gone) w.line_open = text.back() != u'\n';
  if (EnsureOpen(w)) {
    Append(w, EncodeForStdout(text, w.flush_each));
    if (w.flush_each) WriteBuffer(w);
  }
  Check(w);
}

void StdoutWriteBytes(std::string_view bytes) {
  Writer& w = TheWriter();
  if (EnsureOpen(w)) {
    Append(w, bytes);
    WriteBuffer(w);
  }
  Check(w);
}

void StdoutFlush() {
  Writer& w = TheWriter();
  if (w.open) WriteBuffer(w);
  Check(w);
}

IoFailure StdoutFinish() {
  Writer& w = TheWriter();
  if (w.open) WriteBuffer(w);
  const IoFailure failure = w.io_result;
  w.io_result = IoFailure();
  return failure;
}

void ReaderOfStandardOutputGone() {
  Writer& w = TheWriter();
  // The console (then on standard error) still shows what was written before.
  if (w.open) WriteBuffer(w);
  w.reader_gone = true;
  w.gone_to_raise = false;
  w.fill = 0;
  throw StandardOutputGone();
}

bool StandardOutputReaderGone() { return TheWriter().reader_gone; }

void ReportGoneReader() {
  // Where standard error shows the console (the result went to standard output), the
  // line starts below the console's last line, which may have been left open.
  WriteDiagnosticBelowConsole(u"Standardausgabe geschlossen (Daten\u00FCbergabe unterbrochen)");
}

void WriteDiagnosticBelowConsole(TextView message) {
  if (TheWriter().line_open && StandardErrorShowsConsole()) {
    // What the console has buffered goes first, then the line end below it.
    try {
      StdoutFlush();
    } catch (...) {
    }
    WriteStderrBytes("\r\n");
  }
  WriteDiagnostic(message);
}

bool StdoutIsTerminal() {
  Writer& w = TheWriter();
  if (!EnsureOpen(w)) {
    w.io_result = IoFailure();
    return false;
  }
  return w.flush_each;
}

}  // namespace rtl
