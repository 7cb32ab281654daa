#include "tovra/pack/inputs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "tovra/pack/index_table.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/names.h"

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

std::string kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

std::string last_component(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  size_t slash = path.rfind('/', end - 1);
  return slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

class Gatherer {
 public:
  Gatherer(const InputWalk& walk, GatheredInputs* found) : walk_(walk), found_(found) {}

  void named(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return refuse_unreachable(path);
    if (S_ISDIR(info.st_mode)) {
      if (!walk_.recursive)
        return refuse(path, RefusalKind::kDirectory, "is a directory; -r packs the files in it");
      return directory(path, info);
    }
    if (!S_ISREG(info.st_mode))
      return refuse(path, RefusalKind::kNotAFile,
                    "is " + kind_of(info.st_mode) + ", not a regular file");
    file(path, info);
  }

 private:
  void refuse(const std::string& path, RefusalKind kind, const std::string& reason) {
    found_->refusals.push_back(Refusal{kind, path, display_path(path) + ": " + reason});
  }
  void refuse_unreadable(const std::string& path, int error) {
    refuse(path, RefusalKind::kUnreadable, error_text(error));
  }
  // A path that stat could not follow: a link whose target is gone says so,
  // rather than "No such file or directory" about a link that is there.
  void refuse_unreachable(const std::string& path) {
    int error = errno;
    struct stat link;
    if (error == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 4096), '\0');
      ssize_t n = readlink(path.c_str(), &target[0], target.size());
      if (n >= 0) {
        target.resize(static_cast<size_t>(n));
        return refuse(path, RefusalKind::kUnreadable,
                      "a symbolic link to " + display_path(target) + ", which does not exist");
      }
    }
    refuse_unreadable(path, error);
  }
  void note(const std::string& path, const std::string& reason) {
    found_->notes.push_back(display_path(path) + ": " + reason);
  }

  void file(const std::string& path, const struct stat& info) {
    // Opened once now so that a file that cannot be read is refused before
    // anything is written.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse_unreadable(path, errno);
    close(fd);
    std::string name = last_component(path);
    MemberList& files = found_->files;
    files.add(path.substr(0, path.size() - name.size()), name, info);
    // The same file under the same name, given twice or reached again
    // through a link, is one member.
    uint32_t added = static_cast<uint32_t>(files.size() - 1);
    uint32_t first = seen_.find(
        identity_hash(added), [&](uint32_t held) { return files.same_file_and_name(held, added); });
    if (first == Seen::kNone) return seen_.add(added);
    std::string first_path = files.path(first);
    files.remove_last();
    note(path, "skipped: the same file as " + display_path(first_path));
  }

  void directory(const std::string& path, const struct stat& info) {
    // Each directory is walked once, however many links reach it: a tree of
    // links costs what its distinct directories cost.
    auto [walked, fresh] = walked_.emplace(DirectoryId{info.st_dev, info.st_ino}, Walked{path});
    if (!fresh && walked->second.open)
      return note(path, "skipped: a link to a directory that holds it");
    if (!fresh)
      return note(path, "skipped: the same directory as " + display_path(walked->second.path));
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return refuse_unreadable(path, errno);
    // The names back to back, each ended by its NUL: a directory of a million
    // files is listed in a few bytes a name.
    std::string names;
    std::vector<uint32_t> starts;
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
      starts.push_back(static_cast<uint32_t>(names.size()));
      names.append(name, strlen(name) + 1);
    }
    int read_error = errno;
    closedir(dir);
    if (read_error != 0) return refuse_unreadable(path, read_error);
    // In the order of the names' bytes.
    std::sort(starts.begin(), starts.end(), [&names](uint32_t a, uint32_t b) {
      return strcmp(names.c_str() + a, names.c_str() + b) < 0;
    });
    std::string prefix = path.back() == '/' ? path : path + "/";
    walked->second.open = true;
    for (uint32_t at : starts) entry(prefix + (names.c_str() + at));
    walked->second.open = false;
  }

  void entry(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return refuse_unreadable(path, errno);
    if (S_ISLNK(info.st_mode)) {
      if (!walk_.follow) return note(path, "skipped: a symbolic link (-L follows links)");
      if (stat(path.c_str(), &info) != 0) return refuse_unreachable(path);
    }
    if (S_ISDIR(info.st_mode)) return directory(path, info);
    if (!S_ISREG(info.st_mode))
      return note(path, "skipped: " + kind_of(info.st_mode) + ", not a regular file");
    file(path, info);
  }

  const InputWalk& walk_;
  GatheredInputs* found_;
  struct Walked {
    std::string path;   // where it was first reached
    bool open = false;  // being walked: a link to it is a link to a directory that holds it
  };
  std::map<DirectoryId, Walked> walked_;
  // The files taken so far, by identity and name.
  struct IdentityHash {
    const MemberList* files;
    uint64_t operator()(uint32_t i) const {
      uint64_t key[2] = {static_cast<uint64_t>(files->device(i)),
                         static_cast<uint64_t>(files->inode(i))};
      return hash_bytes(hash_bytes(kHashStart, key, sizeof key), files->file_name_data(i),
                        files->file_name_size(i));
    }
  };
  uint64_t identity_hash(uint32_t i) const { return IdentityHash{&found_->files}(i); }
  using Seen = IndexTable<IdentityHash>;
  Seen seen_{IdentityHash{&found_->files}};
};

}  // namespace

GatheredInputs gather_inputs(const std::vector<std::string>& paths, const InputWalk& walk) {
  GatheredInputs found;
  Gatherer gatherer(walk, &found);
  for (const std::string& path : paths) gatherer.named(path);
  return found;
}
