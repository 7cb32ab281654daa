#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sfx/cleanup.h"
#include "sfx/console_line.h"
#include "sfx/path_search.h"
#include "sfx/platform.h"
#include "sfx/signal_hold.h"

const char kBannerCredit[] = "self-extracting archive for Linux";

bool open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the ones below it are open.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

void own_executable_path(const char* first_argument, char* out, size_t size) {
  if (size == 0) return;
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  if (n > 0) {
    out[n] = '\0';
    return;
  }
  const char* fallback = first_argument != nullptr ? first_argument : "";
  // Without /proc: a name alone was found through PATH by whoever started us.
  if (find_in_search_path(fallback, getenv("PATH"), out, size)) return;
  strncpy(out, fallback, size - 1);
  out[size - 1] = '\0';
}

namespace {

// The terminal as it was before the key read, and in the one-key mode.
struct termios saved_terminal;
struct termios key_terminal;
// 1 while a key read has the terminal in the one-key mode.
volatile sig_atomic_t terminal_changed = 0;

// Whether standard output is a terminal.
volatile sig_atomic_t stdout_is_terminal = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

constexpr size_t kKeyReadSize = 32;

// Every signal the program handles.
void handled_signals(sigset_t* set) {
  sigemptyset(set);
  for (int s : kEndingSignals) sigaddset(set, s);
  sigaddset(set, SIGTSTP);
  sigaddset(set, SIGCONT);
}

// The one-key mode, set before the question is printed: a key typed as soon
// as the question shows is neither echoed nor held for Enter.
void enter_key_mode() {
  if (terminal_changed || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  key_terminal = saved_terminal;
  // Signal keys stay on, so Ctrl-C still interrupts the question.
  key_terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  key_terminal.c_cc[VMIN] = 1;
  key_terminal.c_cc[VTIME] = 0;
  terminal_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);
}

int read_terminal_key() {
  enter_key_mode();
  if (!terminal_changed) return -1;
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

int program_key(void*) { return read_key_press(); }

void program_prepare_key(void*) {
  if (isatty(STDIN_FILENO)) enter_key_mode();
}

// The run that an ending signal cleans up after.
RunContext* signal_run = nullptr;

void on_ending_signal(int signal) {
  if (held_off(signal)) return;
  if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  // The shell's prompt then starts on a line of its own.
  if (stdout_is_terminal && console_line_open()) {
    ssize_t ignored = write(STDOUT_FILENO, "\n", 1);
    (void)ignored;
  }
  if (signal_run != nullptr) cleanup_remove_from_signal(signal_run);
  _exit(1);
}

// Ctrl-Z: the terminal as the shell expects it during the stop, the one-key
// mode again once the run goes on.
void on_stop_signal(int signal) {
  if (held_off(signal)) return;
  int saved_errno = errno;
  if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  struct sigaction stop_default, own;
  memset(&stop_default, 0, sizeof stop_default);
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  sigaction(SIGTSTP, &stop_default, &own);
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, &before);
  kill(getpid(), SIGTSTP);  // stops here until SIGCONT (at once when nothing may stop it)
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &own, nullptr);
  if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);
  errno = saved_errno;
}

// Also after a stop that could not be caught, or a shell that reset the modes.
void on_continue_signal(int signal) {
  if (held_off(signal)) return;
  int saved_errno = errno;
  if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);
  errno = saved_errno;
}

bool inherited_as_ignored(int signal) {
  struct sigaction current;
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

Console program_console() {
  return Console{console_line_write, console_line_flush, program_key, nullptr, nullptr,
                 program_prepare_key};
}

int read_key_press() { return isatty(STDIN_FILENO) ? read_terminal_key() : read_piped_key(); }

void restore_terminal() {
  // Held, so that SIGCONT cannot set the key mode again in between.
  SignalHold hold;
  if (terminal_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
  }
}

void install_signal_handlers(RunContext* run) {
  signal_run = run;
  stdout_is_terminal = isatty(STDOUT_FILENO);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  // No handler interrupts another.
  handled_signals(&action.sa_mask);
  // Every handler lets the interrupted call go on: an ending signal that
  // waits for a hold returns to it, as a blocked one would never have stopped it.
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_ending_signal;
  for (int s : kEndingSignals)
    if (!inherited_as_ignored(s)) sigaction(s, &action, nullptr);
  action.sa_handler = on_stop_signal;
  if (!inherited_as_ignored(SIGTSTP)) sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = on_continue_signal;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &action, nullptr);
}

bool path_entry_exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 || errno != ENOENT;
}
