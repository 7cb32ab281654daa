/*
 * Checks the output from the cheapest question to the one that reads the file: standard output,
 * the refusal `output_target` gives, a match with a file to pack, and last whether an existing
 * file holds an archive. The first reason found ends the check, so a call adds at most one
 * refusal.
 */
#include "tovra/pack/output_check.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/reader.h"
#include "common/byte_source.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/names.h"
#include "tovra/shared/output_file.h"

namespace {

constexpr const char kGiveAnother[] = "; give another name, or --force to replace it";

// Empty when `path` holds an archive where the reader finds one; else the
// refusal's reason.
std::string not_tovra_reason(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    // The reason is built before the close, which could change `errno`.
    std::string reason = "exists and cannot be read to tell whether it is a TOVRA file (" +
                         error_text(errno) + ")" + kGiveAnother;
    if (fd >= 0) close(fd);
    return reason;
  }
  // The source reads through `fd`, so the descriptor stays open until the search is over.
  ByteSource source = fd_byte_source(fd, info.st_size);
  bool archive = find_archive(&source, ArchiveSearch::kAnyFile) >= 0;
  close(fd);
  return archive ? "" : std::string("exists and is not a TOVRA file") + kGiveAnother;
}

}  // namespace

void check_output(const std::string& output, const MemberList& files, bool force,
                  std::vector<std::string>* refusals) {
  OutputTarget target = output_target(output);
  if (target.place == OutputPlace::kStandardOutput) {
    if (standard_output_was_closed())
      refusals->push_back("standard output is closed");
    else if (isatty(STDOUT_FILENO))
      refusals->push_back("standard output is a terminal; name a file, or redirect it");
    return;
  }
  if (!target.refusal.empty()) {
    refusals->push_back(display_path(output) + ": " + target.refusal);
    return;
  }
  struct stat info;
  if (!target.existing_file || stat(output.c_str(), &info) != 0) return;
  // Device and inode are compared, not paths, so a hard link or symbolic link to an input is found
  // too. This stands before the test of `force`, which therefore does not lift it.
  for (size_t i = 0; i < files.size(); ++i)
    if (files.device(i) == info.st_dev && files.inode(i) == info.st_ino) {
      refusals->push_back(display_path(output) + ": is one of the files to pack (as " +
                          display_path(files.path(i)) + ")");
      return;
    }
  if (force) return;
  std::string reason = not_tovra_reason(output);
  if (!reason.empty()) refusals->push_back(display_path(output) + ": " + reason);
}
