// Runs a real program of the system as a child process, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

// How long a child may run before it is killed: far beyond any program of
// the suite, so only a hang reaches it.
constexpr int kProgramDeadlineSeconds = 60;

struct ProgramResult {
  int status = -1;         // exit status; -1 when killed by a signal
  int signal = 0;          // the signal that ended it, if one did
  bool timed_out = false;  // killed for passing its deadline
  std::string out;
  std::string err;
};

// How a child is started. It always runs in a session of its own, away from
// the terminal the tests run at.
struct ProgramOptions {
  std::string input;  // standard input, then closed
  int deadline_seconds = kProgramDeadlineSeconds;
  std::vector<std::string> environment;  // NAME=value, added to the tests' own
  std::vector<int> closed;               // descriptors (0 to 2) closed before it starts
  bool discard_output = false;           // standard output to the null device
  std::string output_file;               // standard output to this file (say /dev/full)
  long long file_size_limit = -1;        // RLIMIT_FSIZE in bytes, -1: none
  long long address_space_limit = -1;    // RLIMIT_AS in bytes, -1: none
  bool args_as_given = false;            // no --target added to `tovra pack`
  // Sent once standard output and standard error together hold this text (at
  // once when it is empty).
  int signal = 0;
  std::string signal_after;
};

// Runs `program` with `args` in `directory` (`tovra pack` with `--target` and
// the suite's target added where it names no program of its own), standard input fed from `input`
// (then closed), and collects standard output and standard error. A child
// still running at the deadline is killed (SIGKILL): status -1, timed_out, and
// a line saying so at the end of `err`.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const std::string& input = "",
                          int deadline_seconds = kProgramDeadlineSeconds);
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const ProgramOptions& options);

// The environment variable that names the self-extractor the suite runs in
// place of the one built for the host (the program of another target, run
// through its emulator).
constexpr const char kSfxProgramVariable[] = "TOVRA_TEST_SFX";
// And the target it was built for (the host's unless it is set).
constexpr const char kSfxTargetVariable[] = "TOVRA_TEST_TARGET";

// Path of the self-extractor (the host's, unless kSfxProgramVariable names
// another) and of the CLI.
std::string sfx_program();
std::string cli_program();
// The target of sfx_program(), as `tovra pack --target` names it.
std::string sfx_target();
// Whether sfx_program() is the host's own.
bool sfx_is_host_program();
// The program's bytes.
const std::vector<unsigned char>& sfx_bytes();
