#include "sfx/signal_hold.h"

#include <signal.h>

namespace {

// SignalHold without a system call: while holds are open, a handled signal
// only leaves its bit here, and the last hold to close raises it again.
volatile sig_atomic_t hold_depth = 0;
volatile sig_atomic_t held_signals = 0;

}  // namespace

bool held_off(int signal) {
  if (hold_depth == 0) return false;
  held_signals = held_signals | (1 << signal);
  return true;
}

bool signals_held() { return hold_depth != 0; }

SignalHold::SignalHold() {
  hold_depth = hold_depth + 1;
  // The registry's changes stay inside the hold.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

SignalHold::~SignalHold() {
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  hold_depth = hold_depth - 1;
  if (hold_depth != 0) return;
  // In the order of their numbers, as the system hands out blocked ones.
  for (int s = 1; held_signals != 0 && s < 32; ++s) {
    if ((held_signals & (1 << s)) == 0) continue;
    held_signals = held_signals & ~(1 << s);
    raise(s);
  }
}
