/*
 * Makes a uniquely named scratch directory, reads and writes files in it by name and removes the
 * tree on destruction; a second class changes the process's working directory and puts it back. A
 * ScopedChdir declared after its TempDir is destroyed first, so the process has left the directory
 * before it goes.
 */
#include "support/temp_dir.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/tovra-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable buffer ending in a null.
  std::vector<char> buffer(base.begin(), base.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Removing entries needs the owner's write and search permission, which a test may have taken
  // away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream out(path(name), std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TempDir::write(const std::string& name, const std::vector<unsigned char>& content) const {
  write(name, std::string(content.begin(), content.end()));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link exists.
  return std::filesystem::exists(std::filesystem::symlink_status(path(name), ignored));
}

std::set<std::string> TempDir::entries() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.insert(entry.path().filename().string());
  return names;
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}
