// The platform unit on Windows (the POSIX calls of the rest of the program go
// through common/win32_compat.h).
#include <windows.h>

#include "sfx/cleanup.h"
#include "sfx/console_line.h"
#include "sfx/platform.h"
#include "sfx/signal_hold.h"

namespace {

// Whether standard output is a console.
volatile LONG stdout_is_console = 0;

// The run that a console event cleans up after, and its thread.
RunContext* signal_run = nullptr;
HANDLE run_thread = nullptr;
volatile LONG ending = 0;

bool is_console(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

int program_key(void*) { return read_key_press(); }

// One key from the console: pending input discarded first, then the first
// key pressed (no Enter needed); what it types decides.
int read_console_key() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (ReadConsoleInputW(in, &record, 1, &got) == 0 || got == 0) return -1;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    WCHAR c = record.Event.KeyEvent.uChar.UnicodeChar;
    if (c == 0) continue;  // a key that types nothing (Shift, an arrow)
    return c < 0x100 ? c : '?';
  }
}

int read_piped_key() {
  unsigned char key;
  return _read(0, &key, 1) == 1 ? key : -1;
}

// Stops the run's thread at a moment when no hold is open, so that the
// registry of its files is whole.
void stop_run_thread() {
  for (;;) {
    SuspendThread(run_thread);
    CONTEXT context;
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(run_thread, &context);  // returns once the thread has stopped
    if (!signals_held()) return;
    ResumeThread(run_thread);
    Sleep(1);
  }
}

// Ctrl-C, Ctrl-Break and closing the console end the run as an ending signal
// does elsewhere. The handler runs on a thread of its own: the run's thread
// is stopped first, the files it has open are closed (a file still open keeps
// its name: an entry set aside could not be put back, and a removed one would
// stay until the process is gone), then the run's files go and the process
// ends with status 1.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (InterlockedExchange(&ending, 1) != 0) {
    Sleep(INFINITE);  // the first event ends the process
  }
  if (run_thread != nullptr) stop_run_thread();
  if (stdout_is_console && console_line_open()) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, nullptr);
  }
  tovra_close_open_files();
  if (signal_run != nullptr) cleanup_remove_from_signal(signal_run);
  TerminateProcess(GetCurrentProcess(), 1);
  return TRUE;
}

}  // namespace

const char kBannerCredit[] = "self-extracting archive for Windows";

bool open_standard_descriptors() {
  _fmode = _O_BINARY;
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) < 0) {
      int opened = open("NUL", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != fd) {
        if (opened < 0 || _dup2(opened, fd) != 0) return false;
        _close(opened);
      }
    }
    _setmode(fd, _O_BINARY);
  }
  return true;
}

void own_executable_path(const char* first_argument, char* out, size_t size) {
  if (size == 0) return;
  WCHAR wide[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, wide, sizeof wide / sizeof wide[0]);
  if (n > 0 && n < sizeof wide / sizeof wide[0] &&
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(size), nullptr, nullptr) > 0)
    return;
  const char* fallback = first_argument != nullptr ? first_argument : "";
  strncpy(out, fallback, size - 1);
  out[size - 1] = '\0';
}

Console program_console() {
  return Console{console_line_write, console_line_flush, program_key, nullptr, nullptr, nullptr};
}

int read_key_press() {
  return is_console(STD_INPUT_HANDLE) ? read_console_key() : read_piped_key();
}

// The console's mode is never changed: nothing to restore.
void restore_terminal() {}

void install_signal_handlers(RunContext* run) {
  signal_run = run;
  stdout_is_console = is_console(STD_OUTPUT_HANDLE);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &run_thread,
                  THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool path_entry_exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 || errno != ENOENT;
}
