// The commands of the tovra CLI; each file adds one (or a family) to the app.
// A command's callback leaves its work in `Command`, which main runs after
// parsing, so that every command ends through main with a documented code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

using Command = std::function<int()>;

void add_list_command(CLI::App& app, Command* chosen);
void add_test_command(CLI::App& app, Command* chosen);
void add_extract_command(CLI::App& app, Command* chosen);
void add_info_command(CLI::App& app, Command* chosen);
void add_pack_command(CLI::App& app, Command* chosen);
void add_codec_commands(CLI::App& app, Command* chosen);
