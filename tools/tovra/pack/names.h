// The names `pack` stores members under. The program writes a member under
// its DOS 8.3 name (base name cut to 8 bytes, extension to 3, at the last dot)
// and passes over names without a dot, so pack stores that very name itself,
// cut where a character ends, and refuses names that the program would write
// under another name or not at all.
#pragma once

#include <stddef.h>

#include <functional>
#include <string>

enum class StoredNames : unsigned char {
  kUtf8,   // the UTF-8 bytes of the name
  kCp437,  // the name in code page 437, for DOS readers
};

// What becomes of one file name (the last component of its path, as on the
// disk).
struct NameVerdict {
  std::string stored;   // the bytes to store: the name the program extracts as
  std::string problem;  // empty, or why the name is refused and what to do
  bool no_dot = false;  // the problem is the missing dot (the program passes over it)
};

NameVerdict stored_name_for(const std::string& file_name, StoredNames encoding);

// Two stored names are one output name when they differ only in the case of
// ASCII letters: DOS, and the file systems that DOS names live on, fold it.
std::string output_name_key(const std::string& stored);

// A valid DOS 8.3 name for `file_name` that `taken` does not hold already:
// upper case, the characters DOS does not take as `_`, always with a dot
// (the program passes over names without one), and `~N` at the end of the
// base name where that is needed to make it unique.
std::string dos_name_avoiding(const std::string& file_name,
                              const std::function<bool(const std::string&)>& taken);

// The name as `list` and the program show it (the stored bytes read as UTF-8,
// or as code page 437), for messages.
std::string shown_name(const std::string& stored);
