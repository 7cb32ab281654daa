// A tmpfs of 64 KiB mounted on a directory for the length of a test, so that
// writes fail for want of room (root only).
#pragma once

#include <string>

class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& directory);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string why_not_;
};
