// What the options of `list`, `test`, `extract` and `info` share.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// The command `name` of `app` with its one FILE argument.
CLI::App* add_archive_command(CLI::App& app, const char* name, const char* help, std::string* file);
// -x PATTERN: members left out, whatever the include patterns select.
CLI::Option* add_exclude_option(CLI::App* command, std::vector<std::string>* excludes,
                                const char* help);
