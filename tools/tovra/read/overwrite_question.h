// The question `tovra extract` asks before it replaces an existing file, at
// the terminal itself (never standard input, which may be a pipe of data):
// one key, y(es), n(o), A(ll), N(one).
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "tovra/read/commands.h"

class OverwriteQuestion {
 public:
  // nullptr when the run has no terminal.
  static std::unique_ptr<OverwriteQuestion> open_terminal();
  ~OverwriteQuestion();
  OverwriteQuestion(const OverwriteQuestion&) = delete;
  OverwriteQuestion& operator=(const OverwriteQuestion&) = delete;

  // kAlways to replace `name`, kNever to keep it. Any other key, Enter and the
  // end of input keep it.
  Overwrite ask(const std::string& name);
  // The last answer was All / None.
  bool all() const { return all_; }
  bool none() const { return none_; }

 private:
  explicit OverwriteQuestion(int fd) : fd_(fd) {}
  // One key press in one-key mode, the terminal set back to `saved` after it.
  int read_key(const struct termios& saved);

  int fd_;
  bool all_ = false;
  bool none_ = false;
};
