// The files of a case: laid out before a run, listed after it. A listing
// names every entry with its type, permission bits, size, a hash of its
// content and a link's target: no inode, owner or date, so that two runs of
// the same case list alike wherever they ran.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Entry {
  std::string path;  // relative, '/' between components
  char type = 'f';   // f file, d directory, l symbolic link
  std::string data;  // a file's bytes, a link's target
  unsigned mode = 0644;
};

// Creates the entries under `root` in their order (a directory before what
// it holds). False, with `error` set, when one cannot be made.
bool lay_out(const std::string& root, const std::vector<Entry>& entries, std::string* error);

// The entries as one text, for the hash of a case's input.
std::string entries_text(const std::vector<Entry>& entries);

struct Listed {
  char type = '?';  // f d l p s o
  unsigned mode = 0;
  size_t size = 0;
  std::string hash;    // of a file's bytes
  std::string target;  // of a link
};
using Listing = std::map<std::string, Listed>;

// Every entry under `root`, recursively, by relative path (links not followed).
Listing list_tree(const std::string& root);
// One line per entry, in path order, each path prefixed by `prefix`.
std::string listing_text(const Listing& listing, const std::string& prefix = "");
// The lines of `after` that are new, gone or changed against `before`:
// "+ line", "- line".
std::string listing_changes(const Listing& before, const Listing& after);

// The bytes of a file, empty when it cannot be read; `ok` says which.
std::string read_file(const std::string& path, bool* ok = nullptr);
bool write_file(const std::string& path, const std::string& data);
// Removes `path` and everything under it; links are removed, not followed.
void remove_tree(const std::string& path);
