// The course of one run of the self-extracting program.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "common/byte_source.h"
#include "sfx/run_context.h"

constexpr const char* kBannerVersion = "0.95";
constexpr int32_t kBannerBuild = 412;

// The banner line (not flushed).
void print_banner(RunContext* run);
// Sets both run settings to 1.
void reset_options(RunContext* run);
// Asks, finds the archive in `executable`, extracts it; 0 or 1.
int16_t run_sfx(RunContext* run, const char* executable);
// Finds the archive in `executable` (the first magic at or after the scan
// start) and extracts every member matching *.* into the current directory.
int16_t unpack_sfx(RunContext* run, const char* executable, char* library_temp);
// Reads and tests the 36-byte header at `offset` of the own file into
// `header`; 0 or 1 (its line printed).
int16_t check_archive_header(RunContext* run, const ByteSource* self, uint8_t* header,
                             int64_t offset);
// Prints the comment that follows the tested `header` at `offset` of the own
// file (`self`, open at descriptor `fd`) and copies the body into `body_temp`
// (created exclusively, its name updated when taken); 0 or 1, the body temp
// removed on failure.
int16_t extract_archive_body(RunContext* run, const ByteSource* self, int fd, const uint8_t* header,
                             char* body_temp, int64_t offset);
