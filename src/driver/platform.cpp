/*
 * Asks Linux for the program's own path, reads single key presses and ends the run on a signal. A
 * terminal key read keeps the old settings in saved_terminal and raises terminal_changed;
 * restore_terminal undoes the change, for the signal handler as well as the normal path.
 */
#include "driver/platform.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "driver/cleanup.h"

void own_executable_path(const char* first_argument, char* out, size_t size) {
  if (size == 0) return;
  // readlink adds no NUL, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  if (n > 0) {
    out[n] = '\0';
    return;
  }
  const char* fallback = first_argument != nullptr ? first_argument : "";
  strncpy(out, fallback, size - 1);
  out[size - 1] = '\0';
}

namespace {

struct termios saved_terminal;
volatile sig_atomic_t terminal_changed = 0;

constexpr size_t kKeyReadSize = 32;

int read_terminal_key() {
  struct termios raw;
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return -1;
  raw = saved_terminal;
  // Signal keys stay on, so Ctrl-C still interrupts the question.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Raised before the change but after saved_terminal is filled, so a signal arriving in between
  // still finds settings it can restore.
  terminal_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Nothing typed before the question may answer it.
  tcflush(STDIN_FILENO, TCIFLUSH);
  unsigned char keys[kKeyReadSize];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, keys, sizeof keys);
  } while (n < 0 && errno == EINTR);
  restore_terminal();
  return n > 0 ? keys[0] : -1;
}

int read_piped_key() {
  unsigned char key;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &key, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? key : -1;
}

// The run that an ending signal cleans up after.
RunContext* signal_run = nullptr;

void on_ending_signal(int) {
  restore_terminal();
  if (signal_run != nullptr) cleanup_remove_from_signal(signal_run);
  // _exit skips stdio flushing and exit handlers, which must not run inside a signal handler.
  _exit(1);
}

}  // namespace

int read_key_press() { return isatty(STDIN_FILENO) ? read_terminal_key() : read_piped_key(); }

void restore_terminal() {
  if (terminal_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
  }
}

void install_signal_handlers(RunContext* run) {
  signal_run = run;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
  for (int s : signals) sigaction(s, &action, nullptr);
}

bool path_entry_exists(const char* path) {
  struct stat info;
  // An entry that cannot be examined, for instance on EACCES, counts as existing, so its name is
  // not taken for a temporary.
  return lstat(path, &info) == 0 || errno != ENOENT;
}
