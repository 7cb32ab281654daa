/*
 * Keeps each file as one small Entry holding offsets and indexes instead of strings: names and
 * directories lie in a shared text, devices and very large sizes in tables of their own. `add`
 * fills these, and the readers build fresh strings from them on request. The text only grows:
 * `keep` hands out 32-bit offsets that `text_at` turns back into pointers, and neither
 * `remove_last` nor a new stored name gives bytes back. What does not fit the narrow fields is
 * thrown as std::bad_alloc.
 */
#include "tovra/pack/member_list.h"

#include <string.h>

#include <new>

namespace {

// An offset's low 20 bits are the place within a block and the bits above them the block's number:
// 0x100005 is byte 5 of block 1.
constexpr uint32_t kBlockBits = 20;
constexpr uint32_t kBlock = uint32_t{1} << kBlockBits;

}  // namespace

MemberList::MemberList() = default;
MemberList::~MemberList() = default;
MemberList::MemberList(MemberList&&) noexcept = default;
MemberList& MemberList::operator=(MemberList&&) noexcept = default;

uint32_t MemberList::keep(const char* data, size_t size) {
  if (size > kBlock) throw std::bad_alloc();
  // A text never spans two blocks.
  uint32_t in_block = text_size_ & (kBlock - 1);
  // Summed in 64 bits, with a whole block to spare for the padding added below, so `text_size_`
  // cannot wrap.
  if (uint64_t{text_size_} + kBlock + size > UINT32_MAX) throw std::bad_alloc();
  // With 6 bytes left in the block and 10 to keep, the 6 are skipped and the text begins the next
  // block.
  if (in_block + size > kBlock) text_size_ += kBlock - in_block;
  // Reached for an empty text too, so that `text_at` has a block to point into for a directory of
  // no bytes.
  if (text_size_ >> kBlockBits >= blocks_.size()) blocks_.emplace_back(new char[kBlock]);
  uint32_t at = text_size_;
  if (size > 0) memcpy(blocks_[at >> kBlockBits].get() + (at & (kBlock - 1)), data, size);
  text_size_ += static_cast<uint32_t>(size);
  return at;
}

const char* MemberList::text_at(uint32_t at) const {
  return blocks_[at >> kBlockBits].get() + (at & (kBlock - 1));
}

uint16_t MemberList::device_index(dev_t device) {
  for (size_t i = devices_.size(); i-- > 0;)
    if (devices_[i] == device) return static_cast<uint16_t>(i);
  if (devices_.size() > UINT16_MAX) throw std::bad_alloc();
  devices_.push_back(device);
  return static_cast<uint16_t>(devices_.size() - 1);
}

void MemberList::add(const std::string& directory, const std::string& name,
                     const struct stat& info) {
  // The files of one directory come one after the other: its text is kept once.
  if (directories_.empty() || directories_.back().size != directory.size() ||
      memcmp(text_at(directories_.back().at), directory.data(), directory.size()) != 0)
    directories_.push_back(
        Span{keep(directory.data(), directory.size()), static_cast<uint32_t>(directory.size())});
  // `name_size` is one byte: a length of 256 would be kept as 0.
  if (name.size() > UINT8_MAX) throw std::bad_alloc();
  Entry e{};
  e.directory = static_cast<uint32_t>(directories_.size() - 1);
  e.name_at = e.stored_at = keep(name.data(), name.size());
  e.name_size = e.stored_size = static_cast<uint8_t>(name.size());
  e.inode = static_cast<uint64_t>(info.st_ino);
  e.device = device_index(info.st_dev);
  e.mode = static_cast<uint16_t>(info.st_mode & 07777);
  // kLargeSize is the mark itself, so a file of exactly 4294967295 bytes goes to the table as
  // well.
  if (info.st_size >= 0 && info.st_size < kLargeSize) {
    e.size = static_cast<uint32_t>(info.st_size);
  } else {
    e.size = kLargeSize;
    // Keyed by the index the entry is about to get, hence before the push_back.
    large_sizes_[static_cast<uint32_t>(entries_.size())] = info.st_size;
  }
  if (entries_.size() >= UINT32_MAX) throw std::bad_alloc();
  entries_.push_back(e);
}

// The list must not be empty. The size is erased first, while the last index can still be told
// from `entries_.size()`.
void MemberList::remove_last() {
  large_sizes_.erase(static_cast<uint32_t>(entries_.size() - 1));
  entries_.pop_back();
}

std::string MemberList::path(size_t i) const {
  const Entry& e = entries_[i];
  const Span& d = directories_[e.directory];
  std::string p(text_at(d.at), d.size);
  p.append(text_at(e.name_at), e.name_size);
  return p;
}

std::string MemberList::file_name(size_t i) const {
  return std::string(text_at(entries_[i].name_at), entries_[i].name_size);
}

const char* MemberList::file_name_data(size_t i) const { return text_at(entries_[i].name_at); }

int64_t MemberList::file_size(size_t i) const {
  const Entry& e = entries_[i];
  return e.size != kLargeSize ? e.size : large_sizes_.at(static_cast<uint32_t>(i));
}

std::string MemberList::stored_name(size_t i) const {
  return std::string(text_at(entries_[i].stored_at), entries_[i].stored_size);
}

void MemberList::set_stored_name(size_t i, const std::string& name) {
  Entry& e = entries_[i];
  // A stored name equal to the file name shares its bytes; another one takes new text at each
  // call.
  if (name.size() == e.name_size && memcmp(text_at(e.name_at), name.data(), name.size()) == 0) {
    e.stored_at = e.name_at;
  } else {
    if (name.size() > UINT8_MAX) throw std::bad_alloc();
    e.stored_at = keep(name.data(), name.size());
  }
  e.stored_size = static_cast<uint8_t>(name.size());
}

// Device indexes can stand for the devices because `device_index` holds each device once.
// Directories are not compared, so hard links of one name in two directories count as the same.
bool MemberList::same_file_and_name(size_t a, size_t b) const {
  const Entry& x = entries_[a];
  const Entry& y = entries_[b];
  return x.inode == y.inode && x.device == y.device && x.name_size == y.name_size &&
         memcmp(text_at(x.name_at), text_at(y.name_at), x.name_size) == 0;
}

PackInput MemberList::input(size_t i) const {
  PackInput in;
  in.path = path(i);
  in.file_name = file_name(i);
  in.size = file_size(i);
  in.mode = mode(i);
  in.device = device(i);
  in.inode = inode(i);
  return in;
}
