// Usage errors as people read them: one line, the command named, plain words
// (what a number or a choice may be, the nearest command to a mistyped one),
// then where the help is; and the short usage that plain `tovra` shows.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// `option` takes one of `choices`: the help shows them as its value
// ("sixpack|rle1|rle2"), and anything else is "NAME takes a, b or c".
CLI::Option* take_choices(CLI::Option* option, const std::string& name,
                          const std::vector<std::string>& choices);

// "a, b or c".
std::string choice_list(const std::vector<std::string>& choices);

// The command of `commands` that `typed` is most likely a slip for, or "".
std::string nearest_command(const std::string& typed, const std::vector<std::string>& commands);

// What is wrong, in plain words, for a parse error of CLI11; `args` are the
// command line's (to tell of a FILE taken as a pattern of -x).
std::string usage_problem(const CLI::ParseError& error, const std::vector<std::string>& args);

// "tovra COMMAND: PROBLEM" (or "tovra: PROBLEM" with no command) and the
// line that points to the help, on standard error; the usage status.
int usage_error(const std::string& command, const std::string& problem);

// The words with every "--name=" that gives an empty value split into
// "--name" and "" (up to a "--"): the parser would otherwise take the next
// word as the value.
std::vector<std::string> split_empty_values(const std::vector<std::string>& args);

// The usage line and the commands, each with its one-line help.
std::string short_usage(const CLI::App& app);
