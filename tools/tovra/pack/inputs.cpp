#include "tovra/pack/inputs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "tovra/shared/errors.h"
#include "tovra/shared/names.h"

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;
using FileId = std::tuple<dev_t, ino_t, std::string>;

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
    PackInput in;
    in.path = path;
    in.file_name = last_component(path);
    // The same file under the same name, given twice or reached again
    // through a link, is one member.
    auto [first, fresh] = seen_.emplace(FileId{info.st_dev, info.st_ino, in.file_name}, path);
    if (!fresh) return note(path, "skipped: the same file as " + display_path(first->second));
    in.size = info.st_size;
    in.mode = info.st_mode;
    in.device = info.st_dev;
    in.inode = info.st_ino;
    found_->files.push_back(std::move(in));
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
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    int read_error = errno;
    closedir(dir);
    if (read_error != 0) return refuse_unreadable(path, read_error);
    std::sort(names.begin(), names.end());
    std::string prefix = path.back() == '/' ? path : path + "/";
    walked->second.open = true;
    for (const std::string& name : names) entry(prefix + name);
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
  std::map<FileId, std::string> seen_;  // the files taken so far, with their paths
};

}  // namespace

GatheredInputs gather_inputs(const std::vector<std::string>& paths, const InputWalk& walk) {
  GatheredInputs found;
  Gatherer gatherer(walk, &found);
  for (const std::string& path : paths) gatherer.named(path);
  return found;
}
