// What a successful `tovra pack` printed on standard error, split at its
// closing line ("tovra pack: wrote OUTPUT: ...").
#pragma once

#include <string>

#include "support/run_program.h"

// Standard error before the closing line; a test failure when the last line
// is not a closing line.
std::string pack_notes(const ProgramResult& pack);
// The closing line without its line end; empty (and a test failure) when
// there is none.
std::string pack_closing_line(const ProgramResult& pack);
