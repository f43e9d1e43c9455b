// The run's abort key: Escape, looked for on the main thread while the run works.
#pragma once

#include "lib/status_line.h"

namespace lautdreher {

// Once Escape has been seen it stays seen for the rest of the run, so that the step that
// notices it (the load, say) and the search line that reports it may differ. Keys typed
// before it, up to it, are consumed; keys typed before the run began count.
class AbortKey {
 public:
  // True when Escape has been pressed; looks at the keyboard until it has.
  bool Pressed() {
    if (!pressed_) pressed_ = qv::StatusLine::AbortRequested();
    return pressed_;
  }

 private:
  bool pressed_ = false;
};

}  // namespace lautdreher
