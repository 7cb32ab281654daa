// What the commands that write a named output (decode, encode, pack) do with
// what already stands at that name: a file is replaced through a temporary, a
// link is replaced and never followed, and what is not a file (a device, a
// FIFO, a socket) is written where it stands, never replaced.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "methods/encoders.h"
#include "methods/method_table.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

enum class Standing {
  kNothing,
  kFile,
  kLinkToFile,
  kFifo,
  kLinkToFifo,
  kNullDevice,
  kFullDevice,
  kBlockDevice,
  kDirectory,
  kSocket,
};

struct OutputCase {
  const char* name;
  Standing standing;
  int status;
  std::string reason;  // of the one error line; empty: none
  bool delivered;      // the product arrives at the name (or behind it)
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

// A FIFO's reader, open before the command runs so that the command's open
// does not wait; what the command wrote is read once it has ended (the
// products here fit in the pipe's buffer).
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoReader() {
    if (fd_ >= 0) close(fd_);
  }
  bool opened() const { return fd_ >= 0; }
  std::string drain() {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
  }

 private:
  int fd_;
};

std::vector<uint8_t> text_bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

mode_t kind_at(const std::string& path, bool follow) {
  struct stat info;
  int r = follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  return r == 0 ? (info.st_mode & S_IFMT) : 0;
}

class CliNamedOutput : public ::testing::TestWithParam<OutputCase> {
 protected:
  // Puts the case's thing at "out" (and what a link points to); false when
  // this system cannot make it here.
  bool stand(Standing standing) {
    const std::string out = dir_.path("out");
    switch (standing) {
      case Standing::kNothing:
        return true;
      case Standing::kFile:
        dir_.write("out", "old");
        return true;
      case Standing::kLinkToFile:
        dir_.write("target.txt", "old");
        return symlink("target.txt", out.c_str()) == 0;
      case Standing::kFifo:
        return mkfifo(out.c_str(), 0600) == 0;
      case Standing::kLinkToFifo:
        return mkfifo(dir_.path("fifo").c_str(), 0600) == 0 && symlink("fifo", out.c_str()) == 0;
      case Standing::kNullDevice:
        return mknod(out.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
      case Standing::kFullDevice:
        return mknod(out.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
      case Standing::kBlockDevice:
        return mknod(out.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0;
      case Standing::kDirectory:
        return mkdir(out.c_str(), 0700) == 0;
      case Standing::kSocket: {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (out.size() >= sizeof address.sun_path) return false;
        out.copy(address.sun_path, out.size());
        bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);  // the socket's name stays
        return bound;
      }
    }
    return false;
  }

  TempDir dir_;
};

struct Command {
  const char* name;
  std::vector<std::string> args;  // "out" is the output
};

TEST_P(CliNamedOutput, WrittenOrReplacedAsItIs) {
  const OutputCase& c = GetParam();
  dir_.write("a.txt", "ABBBBBBBBBBB a text\n");
  std::vector<uint8_t> rle1;
  ASSERT_TRUE(encode_buffer(kMethodZeroEscapeRle, {'A', 'B', 'B', 'B'}, &rle1));
  dir_.write("a.rle", rle1);
  // The products, made once to a new name.
  ASSERT_EQ(run_program(cli_program(), {"pack", "--archive-only", "ref.tva", "a.txt"}, dir_.path())
                .status,
            0);
  std::vector<uint8_t> encoded;
  ASSERT_TRUE(encode_buffer(kMethodZeroEscapeRle, text_bytes(dir_.read("a.txt")), &encoded));
  const Command commands[] = {
      {"decode", {"decode", "rle1", "a.rle", "out"}},
      {"encode", {"encode", "rle1", "a.txt", "out"}},
      // The file that stands there is no TOVRA file: --force replaces it.
      {"pack", {"pack", "--archive-only", "-q", "--force", "out", "a.txt"}},
  };
  const std::string products[] = {"ABBB", std::string(encoded.begin(), encoded.end()),
                                  dir_.read("ref.tva")};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(commands[i].name);
    if (!stand(c.standing)) GTEST_SKIP() << "cannot make it here: " << strerror(errno);
    const std::string out = dir_.path("out");
    const mode_t before = kind_at(out, false);
    std::unique_ptr<FifoReader> reader;
    if (c.standing == Standing::kFifo || c.standing == Standing::kLinkToFifo) {
      reader = std::make_unique<FifoReader>(out);
      ASSERT_TRUE(reader->opened());
    }
    ProgramResult r = run_program(cli_program(), commands[i].args, dir_.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.reason.empty()
                         ? ""
                         : "tovra " + std::string(commands[i].name) + ": out: " + c.reason + "\n");
    std::string arrived;
    switch (c.standing) {
      case Standing::kFifo:
      case Standing::kLinkToFifo:
        arrived = reader->drain();
        break;
      case Standing::kFile:
      case Standing::kLinkToFile:
      case Standing::kNothing:
        arrived = dir_.read("out");
        break;
      default:
        break;
    }
    if (c.delivered) {
      EXPECT_TRUE(arrived == products[i]) << arrived.size() << " bytes";
    }
    // A link is replaced by the file; everything else stands as it stood.
    bool replaced = c.standing == Standing::kLinkToFile || c.standing == Standing::kNothing;
    EXPECT_EQ(kind_at(out, false), replaced ? S_IFREG : before);
    if (c.standing == Standing::kLinkToFile) {
      EXPECT_EQ(dir_.read("target.txt"), "old");
    }
    if (c.standing == Standing::kLinkToFifo) {
      EXPECT_EQ(kind_at(dir_.path("fifo"), true), S_IFIFO);
    }
    // No temporary is left beside it.
    for (const std::string& entry : dir_.entries()) {
      EXPECT_EQ(entry.find(".part"), std::string::npos) << entry;
    }
    std::filesystem::remove_all(out);
    std::remove(dir_.path("fifo").c_str());
    std::remove(dir_.path("target.txt").c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Standing, CliNamedOutput,
    ::testing::Values(
        OutputCase{"Nothing", Standing::kNothing, 0, "", true},
        OutputCase{"File", Standing::kFile, 0, "", true},
        OutputCase{"LinkToFile", Standing::kLinkToFile, 0, "", true},
        OutputCase{"Fifo", Standing::kFifo, 0, "", true},
        OutputCase{"LinkToFifo", Standing::kLinkToFifo, 0, "", true},
        OutputCase{"NullDevice", Standing::kNullDevice, 0, "", false},
        OutputCase{"FullDevice", Standing::kFullDevice, 1, "No space left on device", false},
        OutputCase{"BlockDevice", Standing::kBlockDevice, 1, "is a block device", false},
        OutputCase{"Directory", Standing::kDirectory, 1, "is a directory", false},
        OutputCase{"Socket", Standing::kSocket, 1, "No such device or address", false}),
    [](const ::testing::TestParamInfo<OutputCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

struct ClosedCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class CliClosedOutput : public ::testing::TestWithParam<ClosedCase> {};

// A command whose product is standard output fails when descriptor 1 was
// closed at the start, rather than delivering to the null device and calling
// it success; with it open, the same command delivers.
TEST_P(CliClosedOutput, FailsAndSaysSo) {
  const ClosedCase& c = GetParam();
  TempDir dir;
  dir.write("a.txt", "a text\n");
  std::vector<uint8_t> rle1;
  ASSERT_TRUE(encode_buffer(kMethodZeroEscapeRle, {'A', 'B', 'B', 'B'}, &rle1));
  dir.write("a.rle", rle1);
  ASSERT_EQ(run_program(cli_program(), {"pack", "a.sfx", "a.txt", "-q"}, dir.path()).status, 0);
  ProgramOptions closed;
  closed.closed = {1};
  ProgramResult r = run_program(cli_program(), c.args, dir.path(), closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tovra " + c.args[0] + ": standard output is closed\n");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a.txt", "a.rle", "a.sfx"}));
  ProgramResult open = run_program(cli_program(), c.args, dir.path());
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_FALSE(open.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, CliClosedOutput,
                         ::testing::Values(ClosedCase{"Pack", {"pack", "-", "a.txt", "-q"}},
                                           ClosedCase{"Extract", {"extract", "-c", "a.sfx"}},
                                           ClosedCase{"Decode", {"decode", "rle1", "a.rle", "-"}},
                                           ClosedCase{"Encode", {"encode", "rle1", "a.txt", "-"}}),
                         [](const ::testing::TestParamInfo<ClosedCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
