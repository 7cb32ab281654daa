// Runs a real program of the system as a child process, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `directory`, standard input fed from `input`
// (then closed), and collects standard output and standard error.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const std::string& input = "");

// Path of the built self-extractor and of the CLI.
std::string sfx_program();
std::string cli_program();
// The self-extractor's bytes.
const std::vector<unsigned char>& sfx_bytes();
