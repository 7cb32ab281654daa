// The words the bash completion offers, taken from the CLI's own option
// definitions and the method table (`tovra --completion-words`, run by the
// build), so that the completion cannot drift from what the CLI takes.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Bash assignments: the commands, each command's options, what each option's
// value is (a choice of words, a file, a directory, or something to type),
// and the methods decode and encode take.
std::string completion_words(const CLI::App& app);
