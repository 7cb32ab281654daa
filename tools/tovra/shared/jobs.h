// How many members a command works on at once: -j N.
#pragma once

#include <CLI/CLI.hpp>

// The most threads -j asks for.
constexpr unsigned kMostJobs = 1024;

// A positive thread count, or 0 for one per online processor.
unsigned thread_count(unsigned requested);
// -j N: members at once (default: every online processor).
CLI::Option* add_jobs_option(CLI::App* command, unsigned* jobs);
