// What every command of the CLI shares: exit codes, the one-line errors,
// methods by name or number, the standard descriptors, whole files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "methods/registry.h"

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

// Descriptors 0 to 2 that are closed at the start are opened on the null
// device, so that no file of the run ever lands on them.
void guard_standard_descriptors();

// A method by its CLI name ("sixpack") or by its number ("0", "-2"); nullptr
// when there is none of that name or number in the method table.
const MethodInfo* parse_method(const std::string& text);
// The methods with an encoder, in the order of the method table.
std::vector<const MethodInfo*> encodable_methods();
// The CLI names of the methods that decode, "sixpack, rle1, ...", or of
// those with an encoder when `encodable`.
std::string method_names(bool encodable);
// "stored" for a stored member, else the method's tag ("-SIXPACK-").
std::string member_method_text(int32_t method_field);

// Where temporary files go: $TMPDIR, or /tmp when it is unset or empty.
std::string temporary_directory();

// The process's umask, read without changing it for good.
unsigned current_umask();

// `path` opened for reading, or a descriptor of its own on standard input
// for "-"; -1 with errno set.
int open_input_path(const std::string& path);

// The whole of a regular file (or standard input for "-"); false with the
// reason in `error` otherwise.
bool read_whole_file(const std::string& path, std::vector<uint8_t>* out, std::string* error);
