// Runs a real program of the system as a child process, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

// How long a child may run before it is killed: far beyond any program of
// the suite, so only a hang reaches it.
constexpr int kProgramDeadlineSeconds = 60;

struct ProgramResult {
  int status = -1;         // exit status; -1 when killed by a signal
  bool timed_out = false;  // killed for passing its deadline
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `directory`, standard input fed from `input`
// (then closed), and collects standard output and standard error. A child
// still running at the deadline is killed (SIGKILL): status -1, timed_out, and
// a line saying so at the end of `err`.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const std::string& input = "",
                          int deadline_seconds = kProgramDeadlineSeconds);

// Path of the built self-extractor and of the CLI.
std::string sfx_program();
std::string cli_program();
// The self-extractor's bytes.
const std::vector<unsigned char>& sfx_bytes();
