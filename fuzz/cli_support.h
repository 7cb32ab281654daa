// What the targets that run the CLI's commands in process share: a command
// line through the CLI's own parser, a command's output taken in memory, the
// files of a scratch directory, and a bound on the members of an input.
#pragma once

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "fuzz_support.h"
#include "tovra/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/member_walker.h"
#include "tovra/shared/usage.h"

using AddCommands = void (*)(CLI::App&, Command*);

// Runs `args` (a command and its arguments) as tovra's main does, with the
// commands that `add` registers. The targets build valid command lines: a
// usage error that the parser finds is the target's own fault.
inline int run_command_line(AddCommands add, const std::vector<std::string>& args) {
  CLI::App app{"tovra"};
  app.require_subcommand(1);
  Command chosen;
  add(app, &chosen);
  const std::vector<std::string> words = split_empty_values(args);
  std::vector<std::string> reversed(words.rbegin(),
                                    words.rend());  // the parser takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    fprintf(stderr, "%s: %s\n", kFuzzTarget, e.what());
    require(false, "the command line built is no valid one");
  }
  require(static_cast<bool>(chosen), "no command was chosen");
  return chosen();
}

// A stream that keeps what a command writes to it.
class Captured {
 public:
  Captured() : out_(open_memstream(&text_, &length_)) {
    require(out_ != nullptr, "cannot open a memory stream");
  }
  ~Captured() {
    if (out_ != nullptr) fclose(out_);
    free(text_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  FILE* stream() { return out_; }
  // Everything written; the stream is closed.
  std::string take() {
    fclose(out_);
    out_ = nullptr;
    return std::string(text_, length_);
  }

 private:
  char* text_ = nullptr;
  size_t length_ = 0;
  FILE* out_;
};

inline bool read_file(const std::string& path, std::string* content) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  content->clear();
  char buffer[16384];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) content->append(buffer, n);
  bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

inline void write_file(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  require(f != nullptr, "cannot create a file in the scratch directory");
  require(fwrite(data, 1, size, f) == size && fclose(f) == 0, "cannot write a scratch file");
}

inline void write_file(const std::string& path, const std::string& content) {
  write_file(path, content.data(), content.size());
}

// The names in `dir`, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  require(d != nullptr, "cannot read a scratch directory");
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes `path` and, for a directory, everything below it (links are
// removed, never followed).
inline void remove_tree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    for (const std::string& name : names_in(path)) remove_tree(path + "/" + name);
    require(rmdir(path.c_str()) == 0, "cannot remove a scratch directory");
  } else {
    require(unlink(path.c_str()) == 0, "cannot remove a scratch file");
  }
}

// Whether the archive in `path` holds more than `limit` members (a solid body
// of empty records can hold millions in a few kilobytes, and every command
// lists them all). An input that is no archive holds none.
inline bool more_members_than(const std::string& path, int64_t limit) {
  ArchiveInput input;
  if (open_archive_input("list", path, &input) != 0) return false;
  MemberWalker walker(input);
  MemberEntry entry;
  int64_t count = 0;
  while (walker.next(&entry))
    if (++count > limit) return true;
  return false;
}

// No control character (C0 but the line feed, DEL, C1) and no bidirectional
// control in UTF-8 text meant for people: names from an archive are shown
// escaped. Bytes that are not UTF-8 count as controls too.
inline bool shows_no_controls(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
      ++at;
      continue;
    }
    int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return false;
    uint32_t cp = c & (0x3f >> (length - 1));
    for (int i = 1; i < length; ++i) {
      unsigned char k = static_cast<unsigned char>(text[at + i]);
      if ((k & 0xc0) != 0x80) return false;
      cp = cp << 6 | (k & 0x3f);
    }
    if (cp < 0xa0 || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069)) return false;
    at += length;
  }
  return true;
}
