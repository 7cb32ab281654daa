// The course of one run of the self-extracting program.
#pragma once

#include <stdint.h>
#include <stdio.h>

constexpr const char* kBannerVersion = "0.95";
constexpr int32_t kBannerBuild = 412;

// The banner line (not flushed).
void print_banner();
// Asks, finds the archive in `executable`, extracts it; 0 or 1.
int16_t run_sfx(const char* executable);
void reset_options();
int16_t unpack_sfx(const char* executable, char* library_temp);
// unpack_sfx for any file: the archive is the first magic at or after
// `scan_start`, and the members matching `pattern` are extracted.
int16_t unpack_archive(const char* path, char* library_temp, int32_t scan_start,
                       const char* pattern);
// Size of the file, 0 when it cannot be opened.
int32_t file_size(const char* path);
// Size of an open file; its position is kept.
int32_t stream_size(FILE* file);
// Reads and tests the 36-byte header at `offset` into `header`; 0 or 1.
int16_t check_archive_header(const char* path, uint8_t* header, int32_t offset);
// Prints the comment and copies the body into `body_temp` (created exclusively,
// its name updated when taken); 0 or 1, the body temp removed on failure.
int16_t extract_archive_body(const char* executable, char* body_temp, int32_t offset);
