// What a directory holds, entry by entry, down to link targets and inodes, so
// that a test can say the directory is exactly as it was.
#pragma once

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>

struct EntryState {
  char type = '?';   // f file, l symbolic link, d directory, p FIFO, s socket, o other
  std::string data;  // a file's bytes, a link's target
  ino_t inode = 0;
};
bool operator==(const EntryState& a, const EntryState& b);
inline bool operator!=(const EntryState& a, const EntryState& b) { return !(a == b); }
void PrintTo(const EntryState& entry, std::ostream* out);

// Every entry of `directory` (not recursive), hidden ones included.
using DirState = std::map<std::string, EntryState>;
DirState dir_state(const std::string& directory);

// An entry as the test expects it, where the inode does not matter (0 is
// compared as any inode).
EntryState file_entry(const std::string& content, ino_t inode = 0);
// `actual` with the inodes dropped wherever `expected` gives none, so that
// EXPECT_EQ(comparable(actual, expected), expected) shows both when they differ.
DirState comparable(DirState actual, const DirState& expected);
