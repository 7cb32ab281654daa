// tovra-sfx when things go wrong around a member: an entry of the user's at
// the member's name comes back exactly as it was whenever the member fails,
// links and special files at output names, failed writes (a full file system,
// a file-size limit) and a self-extracting file too large for the format.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "methods/encoders.h"
#include "support/bit_writer.h"
#include "support/child_process.h"
#include "support/dir_state.h"
#include "support/fault_members.h"
#include "support/sfx_fixture.h"
#include "support/small_file_system.h"

namespace {

// A file-size limit that the archives below stay under and their big members pass.
constexpr rlim_t kSizeLimit = 16384;

std::string cannot_write(const std::string& name, int error) {
  return error_line("Can't write " + name + ": " + strerror(error));
}

// How a row's run is driven.
enum class Drive { kPlain, kUnderSizeLimit, kSignalMidMember };

// Runs `sfx` in `directory` with `keys`, as `drive` says; for a signal, the
// member `name` has begun to be written (its first progress mark shown) when
// SIGTERM is sent.
ProgramResult drive_run(const std::string& sfx, const std::string& directory,
                        const std::string& keys, Drive drive, const std::string& name = "") {
  ChildOptions options;
  if (drive == Drive::kUnderSizeLimit) options.file_size_limit = kSizeLimit;
  if (drive == Drive::kSignalMidMember) options.small_output_pipe = true;
  ChildProcess child(sfx, directory, options);
  child.type(keys);
  if (drive == Drive::kSignalMidMember) {
    bool begun = child.read_until(extracting(name)) &&
                 child.read_until("\r[", child.out().find(extracting(name)));
    EXPECT_TRUE(begun) << child.out();
    child.send_signal(SIGTERM);
  }
  return child.finish(10);
}

struct ExistingEntry {
  const char* name;
  // Makes the user's entry at a.txt (and what belongs to it) in the directory.
  std::function<void(const TempDir&)> make;
};

const ExistingEntry kExistingEntries[] = {
    {"file with a second hard link",
     [](const TempDir& d) {
       d.write("a.txt", "old");
       ASSERT_EQ(link(d.path("a.txt").c_str(), d.path("old.hl").c_str()), 0);
     }},
    {"link to a file inside",
     [](const TempDir& d) {
       d.write("target.txt", "target");
       ASSERT_EQ(symlink("target.txt", d.path("a.txt").c_str()), 0);
     }},
};

struct FaultCase {
  const char* name;
  std::function<ArchiveLayout()> archive;  // a.txt fails; z.txt follows where the walk goes on
  Drive drive;
  std::string lines;  // the console after a.txt's "Extracting" line, progress marks taken out
  std::string err;
  bool walk_goes_on;  // z.txt extracted
};

ArchiveLayout with_z(MemberRecord a) { return plain_archive({a, stored_member("z.txt", "z")}); }

const FaultCase kFaults[] = {
    {"stored checksum",
     [] {
       MemberRecord a = stored_member("a.txt", "new");
       a.stored_checksum = 1;
       return with_z(a);
     },
     Drive::kPlain, kCrc + extracted("a.txt"), "", true},
    {"content checksum",
     [] {
       MemberRecord a = sixpack_member("a.txt", compressible_text(5000));
       a.content_checksum = 1;
       return with_z(a);
     },
     Drive::kPlain, kCrc, "", false},
    {"cut data",
     [] {
       ArchiveLayout layout = plain_archive({stored_member("a.txt", "new content")});
       layout.body.resize(layout.body.size() - 4);
       return layout;
     },
     Drive::kPlain,
     error_line("Cannot read whatever it is, file truncated at end") + kCrc + extracted("a.txt"),
     "", false},
    {"decoder failure",
     [] {
       MemberRecord a = zeros_member("a.txt", 2000);
       a.stored.resize(a.stored.size() - 2);
       a.check_content = 0;  // the decoder's own result decides
       return with_z(a);
     },
     Drive::kPlain, error_line("Premature EOF encountered in window code") + extracted("a.txt"), "",
     true},
    {"method-0 stream cut: fatal stop",
     [] {
       MemberRecord a = sixpack_member("a.txt", compressible_text(20000));
       a.stored.resize(a.stored.size() / 2);
       return with_z(a);
     },
     Drive::kPlain, "", " UNEXPECTED END OF FILE\n", false},
    {"window out of memory: fatal stop",
     [] {
       BitWriter w;
       w.put(5, 32).put(16, 8).put(3, 8);  // P = 16: a 16-bit window size of 0
       return with_z(encoded_member("a.txt", 3, w.bytes(), "xxxxx"));
     },
     Drive::kPlain, error_line("Out of memory"), "", false},
    {"write failure",
     [] { return with_z(sixpack_member("a.txt", compressible_text(4 * kSizeLimit))); },
     Drive::kUnderSizeLimit, cannot_write("a.txt", EFBIG), "", false},
    {"signal", [] { return with_z(zeros_member("a.txt", 2 << 20)); }, Drive::kSignalMidMember, "",
     "", false},
};

struct WriteFailureCase {
  const char* name;
  std::function<ArchiveLayout()> archive;
  std::string lines;  // after the first question, progress marks taken out
  std::string err;
};

class SfxFaults : public SfxTest {
 protected:
  // Each case on an empty work directory: the failed write is reported, the
  // run fails, and nothing is left (no temporary, no part of a member, no
  // member after it).
  void expect_write_failures(const std::vector<WriteFailureCase>& cases,
                             const ChildOptions& options) {
    for (const WriteFailureCase& c : cases) {
      SCOPED_TRACE(c.name);
      clear_directory(work_);
      ChildProcess child(make_sfx(c.archive()), work_.path(), options);
      child.type("y");
      ProgramResult r = child.finish(10);
      EXPECT_EQ(without_progress(r.out), kBanner + kExtractYes + c.lines);
      // The failed write is the last thing printed: after the decoder's own lines.
      std::string last = c.lines.substr(c.lines.rfind("Error: "));
      EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), last.size())), last);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(dir_state(work_.path()), DirState{});
    }
  }
};

// Answered Yes, then the member fails: the user's entry is back as it was
// (a link the same link, a hard link the same inode), no temporary and no
// moved-aside entry remains.
TEST_F(SfxFaults, OverwrittenEntryIsBackAfterEveryFailure) {
  for (const FaultCase& c : kFaults) {
    std::string sfx = make_sfx(c.archive());
    for (const ExistingEntry& e : kExistingEntries) {
      SCOPED_TRACE(std::string(c.name) + ", " + e.name);
      clear_directory(work_);
      e.make(work_);
      DirState before = dir_state(work_.path());
      ProgramResult r = drive_run(sfx, work_.path(), "yy", c.drive, "a.txt");
      EXPECT_EQ(without_progress(r.out), kBanner + kExtractYes + overwrite("a.txt", true) +
                                             extracting("a.txt") + c.lines +
                                             (c.walk_goes_on ? both_lines("z.txt") : ""));
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.status, 1);
      DirState want = before;
      if (c.walk_goes_on) want["z.txt"] = file_entry("z");
      EXPECT_EQ(comparable(dir_state(work_.path()), want), want);
    }
  }
}

TEST_F(SfxFaults, LinksAndHardLinksAtOutputNames) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
  };
  const Case cases[] = {
      {"link to a file inside",
       [](const TempDir& d) {
         d.write("target.txt", "target");
         ASSERT_EQ(symlink("target.txt", d.path("a.txt").c_str()), 0);
       }},
      {"dangling link",
       [](const TempDir& d) { ASSERT_EQ(symlink("nowhere/x", d.path("a.txt").c_str()), 0); }},
      {"link to a directory",
       [](const TempDir& d) {
         ASSERT_EQ(mkdir(d.path("dir").c_str(), 0755), 0);
         ASSERT_EQ(symlink("dir", d.path("a.txt").c_str()), 0);
       }},
      {"hard link",
       [](const TempDir& d) {
         d.write("a.txt", "old");
         ASSERT_EQ(link(d.path("a.txt").c_str(), d.path("old.hl").c_str()), 0);
       }},
  };
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  for (const Case& c : cases) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ", Yes" : ", No"));
      clear_directory(work_);
      c.make(work_);
      DirState before = dir_state(work_.path());
      ProgramResult r = run(sfx, yes ? "yy" : "yn");
      EXPECT_EQ(r.out,
                kBanner + kExtractYes + overwrite("a.txt", yes) + (yes ? both_lines("a.txt") : ""));
      EXPECT_EQ(r.status, 0);
      // Yes replaces the entry itself with a new file; nothing it led to changes.
      DirState want = before;
      if (yes) want["a.txt"] = file_entry("new");
      DirState after = dir_state(work_.path());
      EXPECT_EQ(comparable(after, want), want);
      if (yes) {
        EXPECT_NE(after["a.txt"].inode, before["a.txt"].inode);
      }
      if (before.count("dir") != 0) {
        EXPECT_TRUE(dir_state(work_.path("dir")).empty());
      }
    }
  }
}

// A FIFO, a socket or a device stays: the member cannot be created, and
// nothing blocks on the FIFO (each run has a deadline of a few seconds).
TEST_F(SfxFaults, SpecialFilesAtOutputNames) {
  struct Kind {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Kind kinds[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"socket",
       [](const std::string& path) {
         int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof address.sun_path);
         memcpy(address.sun_path, path.c_str(), path.size() + 1);
         ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(s);
       }},
  };
  struct Case {
    const char* name;
    MemberRecord member;
    std::string keys;
    std::string lines;  // after the first question
    int status;
    bool z_extracted;
  };
  MemberRecord rle = encoded_member("a.txt", 1, to_bytes("abc"), "abc");
  const Case cases[] = {
      {"stored, Yes", stored_member("a.txt", "new"), "yy",
       overwrite("a.txt", true) + extracting("a.txt") + error_line("Can't open a.txt for write") +
           extracted("a.txt") + both_lines("z.txt"),
       1, true},
      {"compressed, Yes", rle, "yy",
       overwrite("a.txt", true) + extracting("a.txt") +
           error_line("file a.txt cannot be opened for write") + kChecksumOpenFailure + kCrc,
       1, false},
      {"stored, No", stored_member("a.txt", "new"), "yn",
       overwrite("a.txt", false) + both_lines("z.txt"), 0, true},
  };
  for (const Case& c : cases) {
    const std::string sfx = make_sfx(with_z(c.member));
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      clear_directory(work_);
      k.make(work_.path("a.txt"));
      DirState before = dir_state(work_.path());
      ProgramResult r = run_program(sfx, {}, work_.path(), c.keys, 5);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.out, kBanner + kExtractYes + c.lines);
      EXPECT_EQ(r.status, c.status);
      DirState want = before;
      if (c.z_extracted) want["z.txt"] = file_entry("z");
      EXPECT_EQ(comparable(dir_state(work_.path()), want), want);
    }
  }
}

TEST_F(SfxFaults, RunningProgramIsNeverMovedAside) {
  // The program runs from the work directory as self.sfx; a.txt leads to it.
  Bytes file =
      build_sfx(sfx_bytes(), build_archive(plain_archive({stored_member("a.txt", "new")})));
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string lines;
    int status;
    bool replaced;  // a.txt is the new member afterwards
  };
  const Case cases[] = {
      {"hard link to it",
       [](const TempDir& d) {
         ASSERT_EQ(link(d.path("self.sfx").c_str(), d.path("a.txt").c_str()), 0);
       },
       extracting("a.txt") + error_line("Can't open a.txt for write") + extracted("a.txt"), 1,
       false},
      {"symbolic link to it",
       [](const TempDir& d) { ASSERT_EQ(symlink("self.sfx", d.path("a.txt").c_str()), 0); },
       both_lines("a.txt"), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_directory(work_);
    work_.write("self.sfx", file);
    chmod(work_.path("self.sfx").c_str(), 0755);
    c.make(work_);
    DirState before = dir_state(work_.path());
    ProgramResult r = run(work_.path("self.sfx"), "yy");
    EXPECT_EQ(r.out, kBanner + kExtractYes + overwrite("a.txt", true) + c.lines);
    EXPECT_EQ(r.status, c.status);
    DirState want = before;
    if (c.replaced) want["a.txt"] = file_entry("new");
    EXPECT_EQ(comparable(dir_state(work_.path()), want), want);
  }
}

ArchiveLayout solid_sixpack(const std::vector<MemberRecord>& members) {
  ArchiveLayout layout;
  layout.flags = kFlagSolid;
  layout.solid_method = 0;
  Bytes library = build_library(members);
  EXPECT_TRUE(encode_buffer(0, library, &layout.body));
  return layout;
}

// A file-size limit reaches the program as a failed write (EFBIG), never as
// the signal that would end it unannounced.
TEST_F(SfxFaults, FileSizeLimit) {
  const std::vector<WriteFailureCase> cases = {
      {"body temp",
       [] { return plain_archive({stored_member("a.bin", compressible_text(2 * kSizeLimit))}); },
       cannot_write("1.tmp", EFBIG), ""},
      {"library temp of a solid archive",
       [] { return solid_sixpack({stored_member("a.bin", compressible_text(4 * kSizeLimit))}); },
       cannot_write("0.tmp", EFBIG), ""},
      {"member output, then the decoder's own line",
       [] {
         MemberRecord w = zeros_member("w.bin", 4 * kSizeLimit);
         w.stored.resize(w.stored.size() - 2);
         return with_z(w);
       },
       extracting("w.bin") + error_line("Premature EOF encountered in window code") +
           cannot_write("w.bin", EFBIG),
       ""},
      {"member output, then a fatal stop",
       [] {
         MemberRecord m = sixpack_member("m.txt", compressible_text(8 * kSizeLimit));
         m.stored.resize(m.stored.size() * 3 / 4);
         return with_z(m);
       },
       extracting("m.txt") + cannot_write("m.txt", EFBIG), " UNEXPECTED END OF FILE\n"},
  };
  ChildOptions options;
  options.file_size_limit = kSizeLimit;
  expect_write_failures(cases, options);
}

// A full file system: every kind of file the run writes, each failing in turn.
TEST_F(SfxFaults, FullFileSystem) {
  SmallFileSystem fs(work_.path());
  if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
  const Bytes analyze = analyze_wrapped(1, to_bytes(compressible_text(24 * 1024)), 0);
  const std::vector<WriteFailureCase> cases = {
      {"body temp",
       [] { return plain_archive({stored_member("a.bin", compressible_text(100 * 1024))}); },
       cannot_write("1.tmp", ENOSPC), ""},
      {"library temp of a solid archive",
       [] { return solid_sixpack({stored_member("a.bin", compressible_text(200 * 1024))}); },
       cannot_write("0.tmp", ENOSPC), ""},
      {"stored member output",
       [] { return with_z(stored_member("a.bin", compressible_text(40 * 1024))); },
       extracting("a.bin") + cannot_write("a.bin", ENOSPC), ""},
      {"member temp",
       [] {
         return with_z(encoded_member("c.bin", 1, to_bytes(compressible_text(40 * 1024)), ""));
       },
       extracting("c.bin") + cannot_write("2.tmp", ENOSPC), ""},
      {"ANALYZE temp", [analyze] { return with_z(encoded_member("w.bin", -2, analyze, "")); },
       extracting("w.bin") + cannot_write("3.tmp", ENOSPC), ""},
      {"decoded member output",
       [] { return with_z(sixpack_member("d.txt", compressible_text(200 * 1024))); },
       extracting("d.txt") + cannot_write("d.txt", ENOSPC), ""},
  };
  expect_write_failures(cases, ChildOptions{});
}

// The member temp's room is free again after each compressed member: here
// the second member's bytes fit beside the library and the first output
// only so. Method 1 over text without a zero byte keeps every byte as it is:
// each member's temp is as large as its output.
TEST_F(SfxFaults, MemberTempRoomIsFreeAgainForTheNextMember) {
  SmallFileSystem fs(work_.path());
  if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
  // In pages of 4 KiB of the 16: library 7, then 4 + 4, then 4 + 2 + 2.
  const std::string first = compressible_text(16 * 1024), second = compressible_text(8 * 1024);
  ChildProcess child(
      make_sfx(plain_archive({encoded_member("a.txt", 1, to_bytes(first), first),
                              encoded_member("b.txt", 1, to_bytes(second), second)})),
      work_.path());
  child.type("y");
  ProgramResult r = child.finish(10);
  EXPECT_EQ(without_progress(r.out),
            kBanner + kExtractYes + both_lines("a.txt") + both_lines("b.txt"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(work_.entries(), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(work_.read("a.txt"), first);
  EXPECT_EQ(work_.read("b.txt"), second);
}

TEST_F(SfxFaults, TooLargeForTheFormat) {
  // Sparse: 2 GiB of which only the program and the archive take room.
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "a")}));
  constexpr off_t kTwoGiB = off_t{1} << 31;
  if (truncate(sfx.c_str(), kTwoGiB) != 0)
    GTEST_SKIP() << "cannot make a 2 GiB sparse file: " << strerror(errno);
  ProgramResult r = run(sfx);
  EXPECT_EQ(r.out, kBanner + kExtractYes +
                       error_line("This SFX is too large for its format (2 GiB or more)"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir_state(work_.path()), DirState{});
}

}  // namespace
