// The console's control events that end the process (Ctrl+C, Ctrl+Break, the console
// window closed, the user logging off, the system shutting down), held back while the
// save has a file half written. A Ctrl+C the caller ignores (a process started with
// Ctrl+C disabled) is never passed to a handler and stays ignored.
#pragma once

namespace rtl::console_events {

// While it lives, a control event does not end the process at once: the event is noted,
// the save sees it (EventWaiting) and cleans up, and the destructor then ends the process
// as the system's own handler would, with STATUS_CONTROL_C_EXIT. Closing the window gives
// the program a few seconds only: the handler keeps the system waiting until the
// destructor has run, for at most kCloseGraceMilliseconds. One lives at a time.
class HoldTerminating {
 public:
  HoldTerminating();
  ~HoldTerminating();
  HoldTerminating(const HoldTerminating&) = delete;
  HoldTerminating& operator=(const HoldTerminating&) = delete;

  // True when a control event has come and waits.
  bool EventWaiting() const;

 private:
  bool installed_ = false;
};

}  // namespace rtl::console_events
