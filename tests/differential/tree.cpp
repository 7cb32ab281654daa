/*
 * Creates a file tree from entries, reads a tree back into a Listing, and turns listings into
 * text. Links are recorded and never followed while listing. Both listing_text and listing_changes
 * go through line_of, so a difference counts as a change only if it shows in that line.
 */
#include "tree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "text_util.h"

// Entries are made in the given order, so a directory must come before what lies in it. The first
// failure stops the work and leaves the earlier entries in place.
bool lay_out(const std::string& root, const std::vector<Entry>& entries, std::string* error) {
  for (const Entry& e : entries) {
    std::string path = root + "/" + e.path;
    bool made = false;
    if (e.type == 'd')
      made = mkdir(path.c_str(), e.mode) == 0 || errno == EEXIST;
    else if (e.type == 'l')
      made = symlink(e.data.c_str(), path.c_str()) == 0;
    else
      made = write_file(path, e.data);
    // Needed because the umask trims the mode given to mkdir and write_file asks for 0644. Links
    // are left out, as chmod would change their target.
    if (made && e.type != 'l') made = chmod(path.c_str(), e.mode) == 0;
    if (!made) {
      *error = "cannot create " + path;
      return false;
    }
  }
  return true;
}

// Lengths stand before path and data, so spaces or line ends inside them cannot make two different
// lists read the same: "a b" becomes "3:a b". The mode is decimal, 0644 giving 420.
std::string entries_text(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries) {
    text += e.type;
    text += " " + std::to_string(e.mode) + " " + std::to_string(e.path.size()) + ":" + e.path;
    text += " " + std::to_string(e.data.size()) + ":" + e.data + "\n";
  }
  return text;
}

namespace {

void list_into(const std::string& root, const std::string& relative, Listing* out) {
  std::string dir_path = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(dir_path.c_str());
  // A directory that cannot be opened keeps its own line but shows no contents.
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Closed before going deeper, so a deep tree does not hold one open descriptor per level.
  closedir(dir);
  for (const std::string& name : names) {
    std::string rel = relative.empty() ? name : relative + "/" + name;
    std::string path = root + "/" + rel;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    Listed l;
    l.mode = info.st_mode & 07777;
    if (S_ISREG(info.st_mode)) {
      l.type = 'f';
      // The size is that of the bytes read, so a file that cannot be opened is listed with size 0
      // and the hash of no data.
      std::string data = read_file(path);
      l.size = data.size();
      l.hash = hash_hex(data);
    } else if (S_ISLNK(info.st_mode)) {
      l.type = 'l';
      l.mode = 0;  // not meaningful for a link
      char target[PATH_MAX];
      // readlink adds no NUL, so the target is taken by the returned length.
      ssize_t n = readlink(path.c_str(), target, sizeof target);
      if (n > 0) l.target.assign(target, static_cast<size_t>(n));
    } else if (S_ISDIR(info.st_mode)) {
      l.type = 'd';
    } else {
      l.type = S_ISFIFO(info.st_mode) ? 'p' : S_ISSOCK(info.st_mode) ? 's' : 'o';
    }
    (*out)[rel] = l;
    // The type comes from lstat, so a link to a directory is not entered and cannot cause a loop.
    if (l.type == 'd') list_into(root, rel, out);
  }
}

std::string line_of(const std::string& path, const Listed& l) {
  char mode[8];
  snprintf(mode, sizeof mode, "%04o", l.mode);
  std::string line(1, l.type);
  if (l.type == 'f')
    line += std::string(" ") + mode + " " + std::to_string(l.size) + " " + l.hash;
  else if (l.type != 'l')
    line += std::string(" ") + mode;
  line += " " + escape(path);
  if (l.type == 'l') line += " -> " + escape(l.target);
  return line;
}

}  // namespace

Listing list_tree(const std::string& root) {
  Listing out;
  list_into(root, "", &out);
  return out;
}

std::string listing_text(const Listing& listing, const std::string& prefix) {
  std::string text;
  for (const auto& [path, l] : listing) text += line_of(prefix + path, l) + "\n";
  return text;
}

// A changed path gives its old line with "-" and then its new one with "+". The first loop finds
// removed and changed paths, the second those that are new.
std::string listing_changes(const Listing& before, const Listing& after) {
  std::string text;
  for (const auto& [path, l] : before) {
    auto now = after.find(path);
    std::string was = line_of(path, l);
    if (now == after.end()) {
      text += "- " + was + "\n";
    } else if (line_of(path, now->second) != was) {
      text += "- " + was + "\n+ " + line_of(path, now->second) + "\n";
    }
  }
  for (const auto& [path, l] : after)
    if (before.count(path) == 0) text += "+ " + line_of(path, l) + "\n";
  return text;
}

std::string read_file(const std::string& path, bool* ok) {
  std::string data;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (ok != nullptr) *ok = fd >= 0;
  if (fd < 0) return data;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  // Bytes read before the error are still returned; only `ok` tells them from a whole file.
  if (n < 0 && ok != nullptr) *ok = false;
  close(fd);
  return data;
}

bool write_file(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take fewer bytes than asked, so the rest is offered again from `done`.
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close stands first so that it also runs after a short write; the other way round the
  // descriptor would stay open.
  return close(fd) == 0 && done == data.size();
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  // Directories left without permissions could not be emptied otherwise.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so they are ruled out, or chmod could reach a directory outside
    // the tree. The mode is set before the next increment opens the directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path, ignored);
}
