/*
 * Takes a one-level snapshot of a directory as a map from entry name to type, bytes or link
 * target, and inode, so that two moments can be compared with plain equality. Expectations written
 * by hand usually leave the inode at 0, and comparable() clears the same inodes in the real
 * snapshot before the two are compared.
 */
#include "support/dir_state.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

bool operator==(const EntryState& a, const EntryState& b) {
  return a.type == b.type && a.data == b.data && a.inode == b.inode;
}

void PrintTo(const EntryState& entry, std::ostream* out) {
  // A large file shows as its size and its first bytes.
  constexpr size_t kShown = 40;
  *out << entry.type << " \"" << entry.data.substr(0, kShown)
       << (entry.data.size() > kShown ? "...\" (" + std::to_string(entry.data.size()) + " bytes)"
                                      : "\"")
       << " inode " << entry.inode;
}

DirState dir_state(const std::string& directory) {
  DirState state;
  DIR* dir = opendir(directory.c_str());
  // A directory that cannot be opened gives the same empty state as one without entries.
  if (dir == nullptr) return state;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = directory + "/" + name;
    struct stat info;
    // lstat describes a link itself, so a dangling link is recorded too; an entry that cannot be
    // examined is left out.
    if (lstat(path.c_str(), &info) != 0) continue;
    EntryState entry;
    entry.inode = info.st_ino;
    if (S_ISREG(info.st_mode)) {
      entry.type = 'f';
      std::ifstream in(path, std::ios::binary);
      entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (S_ISLNK(info.st_mode)) {
      entry.type = 'l';
      char target[PATH_MAX];
      ssize_t n = readlink(path.c_str(), target, sizeof target);
      // readlink adds no terminating zero, so the length has to come from its result.
      if (n > 0) entry.data.assign(target, static_cast<size_t>(n));
    } else {
      entry.type = S_ISDIR(info.st_mode)    ? 'd'
                   : S_ISFIFO(info.st_mode) ? 'p'
                   : S_ISSOCK(info.st_mode) ? 's'
                                            : 'o';
    }
    state[name] = entry;
  }
  closedir(dir);
  return state;
}

EntryState file_entry(const std::string& content, ino_t inode) {
  EntryState e;
  e.type = 'f';
  e.data = content;
  e.inode = inode;
  return e;
}

DirState comparable(DirState actual, const DirState& expected) {
  for (auto& [name, entry] : actual) {
    // An entry found in only one of the maps is left as it is, so a missing or extra name still
    // makes the comparison fail.
    auto want = expected.find(name);
    if (want != expected.end() && want->second.inode == 0) entry.inode = 0;
  }
  return actual;
}
