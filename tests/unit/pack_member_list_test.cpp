// The members of `pack` as it holds them: every field comes back as it was
// given, and a million members fit in a few dozen bytes each, so that pack
// stays inside its memory bound on a tree of that size.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tovra/pack/member_list.h"
#include "tovra/pack/member_names.h"

namespace {

struct stat file_stat(int64_t size, mode_t mode, dev_t device, ino_t inode) {
  struct stat info {};
  info.st_size = size;
  info.st_mode = S_IFREG | mode;
  info.st_dev = device;
  info.st_ino = inode;
  return info;
}

TEST(PackMemberList, GivesBackWhatItWasGiven) {
  MemberList list;
  list.add("tree/sub/", "notes.txt", file_stat(12, 0644, 7, 1001));
  list.add("tree/sub/", "big.bin", file_stat((int64_t{5} << 30) + 3, 0755, 8, 1002));
  list.add("", "a.txt", file_stat(0, 0600, 7, 1003));
  list.add("tree//other/../sub/", "notes.txt", file_stat(12, 0644, 7, 1001));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.path(0), "tree/sub/notes.txt");
  EXPECT_EQ(list.path(1), "tree/sub/big.bin");
  EXPECT_EQ(list.path(2), "a.txt");
  EXPECT_EQ(list.path(3), "tree//other/../sub/notes.txt");
  EXPECT_EQ(list.file_name(1), "big.bin");
  EXPECT_EQ(list.file_size(0), 12);
  EXPECT_EQ(list.file_size(1), (int64_t{5} << 30) + 3);
  EXPECT_EQ(list.mode(1), 0755u);
  EXPECT_EQ(list.device(1), 8u);
  EXPECT_EQ(list.inode(2), 1003u);
  // The stored name is the file's own until set.
  EXPECT_EQ(list.stored_name(1), "big.bin");
  list.set_stored_name(1, "BIG.BIN");
  EXPECT_EQ(list.stored_name(1), "BIG.BIN");
  EXPECT_EQ(list.file_name(1), "big.bin");
  EXPECT_TRUE(list.same_file_and_name(0, 3));
  EXPECT_FALSE(list.same_file_and_name(0, 2));
  list.remove_last();
  EXPECT_EQ(list.size(), 3u);
  PackMember m = list[0];
  EXPECT_EQ(m.input.path, "tree/sub/notes.txt");
  EXPECT_EQ(m.stored_name, "notes.txt");
}

// Heap bytes in use, as the allocator counts them.
size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A million members of 12-byte names in a thousand directories, named as
// pack names them: at most 56 bytes each, the names' own bytes included.
TEST(PackMemberList, AMillionMembersInAFewDozenBytesEach) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator is not the one measured";
#endif
  constexpr size_t kMembers = 1000000;
  size_t before = heap_in_use();
  size_t peak = 0;
  {
    MemberList list;
    char name[16];
    for (size_t i = 0; i < kMembers; ++i) {
      snprintf(name, sizeof name, "%08zu.txt", i);
      std::string directory = "tree/d" + std::to_string(i / 1000) + "/";
      list.add(directory, name, file_stat(10, 0644, 1, 1000 + i));
    }
    peak = heap_in_use() - before;
    std::vector<Refusal> refusals;
    name_members(&list, StoredNames::kUtf8, false, &refusals);
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(list.stored_name(kMembers - 1), "00999999.txt");
    peak = std::max(peak, heap_in_use() - before);
  }
  EXPECT_LE(peak, kMembers * 56) << peak / kMembers << " bytes a member";
}

}  // namespace
