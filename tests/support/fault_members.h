// Members and helpers for the runs that fail on purpose: compressed members
// with a large output from a small stream, and the console without the
// decoders' progress marks.
#pragma once

#include <stdint.h>

#include <string>

#include "support/archive_layout.h"
#include "support/sfx_fixture.h"
#include "support/temp_dir.h"

// Method 3 with P = 8 and L = 8: `size` zero bytes as copies of 255 from the
// zeroed window, so that a small stream gives a large output and a progress
// mark for every 1024 bytes or so.
MemberRecord zeros_member(const std::string& name, uint32_t size);
// Method 3 with P = 15 and L = 15: one literal, then copies of the whole
// window up to `size` bytes (1 GiB from some 127 KiB of stream); the
// decoder's result decides, the content checksum is not checked.
MemberRecord large_window_member(const std::string& name, uint32_t size);
// Text of `size` bytes that compresses to a small fraction of it.
std::string compressible_text(size_t size);

// The console with the decoders' progress marks ("\r[done/total]") taken out.
std::string without_progress(const std::string& out);
// Removes every entry of the directory (and of the directories in it).
void clear_directory(const TempDir& dir);
