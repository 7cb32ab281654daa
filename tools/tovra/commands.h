// The subcommands of the tovra CLI; each file adds one.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

void add_pack_command(CLI::App& app);
void add_decode_command(CLI::App& app);
void add_encode_command(CLI::App& app);
void add_archive_commands(CLI::App& app);

// Member and solid methods by the names the CLI accepts: "stored" (-1),
// "sixpack" (0), "rle1" (1), "rle2" (2). Empty when the name is unknown.
std::optional<int16_t> method_by_name(const std::string& name);
