/*
 * Mounts a tmpfs in the constructor and unmounts it in the destructor. Failure is kept as text in
 * why_not_, not thrown, so mounted() must be checked.
 */
#include "support/small_file_system.h"

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

SmallFileSystem::SmallFileSystem(const std::string& directory) : directory_(directory) {
  if (geteuid() != 0) {
    why_not_ = "mounting a small tmpfs needs root";
    return;
  }
  if (mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0) {
    why_not_ = std::string("mount failed: ") + strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted_) umount(directory_.c_str());
}
