// Exit codes and the one-line errors every command of the CLI shares.
#pragma once

#include <stdint.h>

#include <string>

// Exit codes, the same for every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;      // a member failed, or was not extracted because of an error
constexpr int kExitNotArchive = 2;  // the file is not a readable TOVRA archive
constexpr int kExitUsage = 3;       // a wrong option or argument

// Files of 2 GiB or more: the format's sizes and offsets are signed 32-bit.
constexpr int64_t kLargestFile = (int64_t{1} << 31) - 1;
constexpr const char kTooLarge[] = "the file is 2 GiB or more, larger than the format allows";

// "tovra COMMAND: MESSAGE" on standard error.
void cli_error(const std::string& command, const std::string& message);
// The text of an errno value.
std::string error_text(int error);
