// What the options of `list`, `test`, `extract` and `info` share.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// The command `name` of `app` with its one FILE argument.
CLI::App* add_archive_command(CLI::App& app, const char* name, const char* help, std::string* file);
