/*
 * Keeps in static storage what an ending signal has to undo, since a handler may neither allocate
 * nor take a lock. Normal code fills a slot or the terminal settings, then publishes them with an
 * atomic store; on_signal() restores the terminal, unlinks the temporaries and exits.
 */
#include "tovra/shared/signals.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kSlots = 256;
constexpr size_t kNameSize = 512;

// Each slot is claimed by one thread; `used` is set last, so the handler
// reads only complete entries.
struct Slot {
  std::atomic<bool> used{false};
  int directory_fd = -1;
  char name[kNameSize] = {};
};

Slot slots[kSlots];
std::mutex claim;

std::atomic<int> terminal_fd{-1};
struct termios terminal_saved;

void on_signal(int signal_number) {
  int fd = terminal_fd.load();
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &terminal_saved);
    // The question's line is open: end it before the shell's prompt comes.
    ssize_t ignored = write(fd, "\n", 1);
    (void)ignored;
  }
  for (Slot& s : slots)
    if (s.used.load()) unlinkat(s.directory_fd, s.name, 0);
  // _exit skips atexit handlers and stdio flushing, which are not allowed in a signal handler.
  // SIGTERM, 15, gives 143.
  _exit(128 + signal_number);
}

}  // namespace

void install_cli_signal_handlers() {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
  for (int s : signals) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigfillset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

int track_temporary(int directory_fd, const char* name) {
  // A name too long for a slot, like a full table, gives -1: a signal then leaves that temporary,
  // and release_temporary(-1) does nothing.
  if (strlen(name) >= kNameSize) return -1;
  std::lock_guard<std::mutex> lock(claim);
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used.load()) continue;
    slots[i].directory_fd = directory_fd;
    strcpy(slots[i].name, name);
    slots[i].used.store(true);
    return i;
  }
  return -1;
}

void release_temporary(int slot) {
  if (slot >= 0) slots[slot].used.store(false);
}

void note_terminal(int fd, const struct termios* saved) {
  // Settings first, descriptor second: the handler takes a descriptor of 0 or more as proof that
  // they are filled in.
  terminal_saved = *saved;
  terminal_fd.store(fd);
}

void forget_terminal() { terminal_fd.store(-1); }
