// The files `pack` is to write as members, held compactly: a tree of a
// million files must fit in the memory the README promises, so each member
// keeps about 32 bytes of fields and its name's bytes, with the directory part
// of its path shared by every file of that directory. The fields come out
// by value, made when asked for.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One file as the commands ask for it.
struct PackInput {
  std::string path;       // as given, or as found in a walk (for messages)
  std::string file_name;  // the last component of the path
  int64_t size = 0;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

struct PackMember {
  PackInput input;
  std::string stored_name;
};

class MemberList {
 public:
  MemberList();
  ~MemberList();
  MemberList(MemberList&&) noexcept;
  MemberList& operator=(MemberList&&) noexcept;

  // Appends the file whose path is `directory` (the text before its name, as
  // given or walked, with its slash) followed by `name`. Its stored name is
  // its name until set_stored_name says otherwise.
  void add(const std::string& directory, const std::string& name, const struct stat& info);
  // Takes back the last add (its text stays, unused).
  void remove_last();
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  std::string path(size_t i) const;
  std::string file_name(size_t i) const;
  int64_t file_size(size_t i) const;
  mode_t mode(size_t i) const { return entries_[i].mode; }
  dev_t device(size_t i) const { return devices_[entries_[i].device]; }
  ino_t inode(size_t i) const { return static_cast<ino_t>(entries_[i].inode); }
  std::string stored_name(size_t i) const;
  void set_stored_name(size_t i, const std::string& name);
  // Whether two members are one file under one name (a file reached again).
  bool same_file_and_name(size_t a, size_t b) const;
  // The file name's bytes, without a copy (valid while the list lives).
  const char* file_name_data(size_t i) const;
  size_t file_name_size(size_t i) const { return entries_[i].name_size; }

  PackInput input(size_t i) const;
  PackMember operator[](size_t i) const { return PackMember{input(i), stored_name(i)}; }

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PackMember;
    using difference_type = std::ptrdiff_t;
    using pointer = const PackMember*;
    using reference = PackMember;
    Iterator(const MemberList* list, size_t at) : list_(list), at_(at) {}
    PackMember operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const MemberList* list_;
    size_t at_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  struct Entry {
    uint32_t directory;  // in directories_
    uint32_t name_at;    // offsets into the text
    uint32_t stored_at;
    uint32_t size;  // kLargeSize: in large_sizes_
    uint64_t inode;
    uint16_t device;  // in devices_
    uint16_t mode;    // the permission bits
    uint8_t name_size;
    uint8_t stored_size;
  };
  struct Span {
    uint32_t at;
    uint32_t size;
  };
  static constexpr uint32_t kLargeSize = UINT32_MAX;

  // Keeps `size` bytes in the text; their offset.
  uint32_t keep(const char* data, size_t size);
  const char* text_at(uint32_t at) const;
  uint16_t device_index(dev_t device);

  // The text in blocks that never move, so that adding never copies it.
  std::vector<std::unique_ptr<char[]>> blocks_;
  uint32_t text_size_ = 0;  // offset of the next byte kept
  std::deque<Entry> entries_;
  std::vector<Span> directories_;
  std::vector<dev_t> devices_;
  std::unordered_map<uint32_t, int64_t> large_sizes_;  // members of 4 GiB or more
};
