// The console control handler of the save. Its state is one record, written by the
// handler (which the system calls on a thread of its own) and read by the save.
#include "rtl/threads/console_events_win32.h"

#include <windows.h>

namespace rtl::console_events {
namespace {

// The system ends a process that has not returned from a close, logoff or shutdown event
// after about five seconds; the handler returns before that.
constexpr DWORD kCloseGraceMilliseconds = 4500;

struct Record {
  volatile LONG waiting = 0;  // an event has come
  HANDLE released = nullptr;  // set once the save has cleaned up (manual reset)
};
Record g_record;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_record.waiting, 1);
      return TRUE;  // the save ends the process once it has cleaned up
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when a handler returns from these: the save gets its time here.
      InterlockedExchange(&g_record.waiting, 1);
      WaitForSingleObject(g_record.released, kCloseGraceMilliseconds);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HoldTerminating::HoldTerminating() {
  // One event for the process's life: a handler still running as a guard goes never
  // waits on a closed handle.
  if (g_record.released == nullptr)
    g_record.released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  else
    ResetEvent(g_record.released);
  InterlockedExchange(&g_record.waiting, 0);
  installed_ = g_record.released != nullptr && SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

HoldTerminating::~HoldTerminating() {
  if (!installed_) return;
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  if (EventWaiting()) {
    SetEvent(g_record.released);
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
}

bool HoldTerminating::EventWaiting() const {
  return InterlockedCompareExchange(&g_record.waiting, 0, 0) != 0;
}

}  // namespace rtl::console_events
