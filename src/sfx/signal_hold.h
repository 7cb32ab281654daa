// Holding off the run's signals while its files change hands.
#pragma once

// Holds off the handled signals while the run's files change hands (a file
// created and noted, an entry moved aside and noted), so that a handler never
// finds the registry half way: one that arrives meanwhile is handled when the
// outermost hold ends. Holds nest.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

// For the handlers: true when `signal` is to wait for the holds to close (it
// is then raised again when the outermost hold ends).
bool held_off(int signal);

// True while a hold is open (for a handler that runs beside the run's thread
// and stops it only between holds).
bool signals_held();
