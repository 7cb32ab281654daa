// Member names as people see them and as files on a modern system are
// named: archives made on DOS hold code page 437 bytes, newer ones UTF-8.
#pragma once

#include <stdint.h>

#include <string>

enum class NameEncoding : uint8_t {
  kAuto,   // UTF-8 when the bytes are valid UTF-8, else code page 437
  kUtf8,   // UTF-8; bytes that are not valid UTF-8 become U+FFFD
  kCp437,  // every byte above 127 read as code page 437
  kRaw,    // the bytes as they are
};

bool is_valid_utf8(const std::string& bytes);
// The character that begins at byte `at` of `text`, its length in bytes in
// `length`; `length` 0 when the bytes there are not valid UTF-8 (a
// shortest-form character that is no surrogate).
uint32_t utf8_decode_at(const std::string& text, size_t at, size_t* length);
// Control characters (C0, DEL and C1), which are never shown raw.
bool is_control_character(uint32_t cp);
// The code page 437 bytes as UTF-8 (bytes below 128 unchanged).
std::string cp437_to_utf8(const std::string& bytes);
// The UTF-8 text in code page 437; false when a character has no form there.
bool utf8_to_cp437(const std::string& text, std::string* out);

// A name or comment for a terminal, a pipe or a log: valid UTF-8 stays, other
// bytes are read as code page 437, and control bytes are shown escaped
// (\n \r \t \\ \xNN), never raw, and so are the bidirectional controls
// (\u202e). `keep_newlines` leaves line ends as they are (a comment's lines).
std::string display_text(const std::string& bytes, bool keep_newlines = false);

// A path of this system for a message: its UTF-8 characters as display_text
// shows them, each byte that is not UTF-8 as \xNN.
std::string display_path(const std::string& bytes);

// The name to write a member's output under, from the DOS name the program
// would write (`dos_name`): in the encoding asked for, and in lower case when
// `lowercase` and the name has no lower-case letter (an all-capital DOS name).
std::string output_file_name(const std::string& dos_name, NameEncoding encoding, bool lowercase);

// Lower-case hex of the bytes.
std::string hex_bytes(const std::string& bytes);
