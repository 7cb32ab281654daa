// A member's output before it is in place: an unnamed file of the target
// directory (O_TMPFILE) where the file system has them, else a file under an
// exclusive hidden name there. Never a partial file under the member's name:
// it gets that name only once it is complete and checked.
#pragma once

#include <string>

class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Whether unnamed files can be made and named in `directory` (tried once
  // with a file of its own, which is gone again afterwards).
  static bool unnamed_files_work(int directory);

  // A new file in `directory`; false with errno set.
  bool create(int directory, bool unnamed);
  int fd() const { return fd_; }
  // Closes the descriptor; false with errno set when the close reports a
  // failed write. The file stays pending.
  bool close_file();
  // Gives the file the name `name` when nothing stands there; false with
  // errno EEXIST when something does (or errno of another failure).
  bool place_new(const std::string& name);
  // Puts the file in place of the file or link at `name` (replaced, never
  // followed); false with errno set.
  bool replace(const std::string& name);
  // Removes the file (nothing of it stays).
  void discard();

 private:
  // A hidden name in the directory for the file (only for unnamed ones), or
  // false with errno set.
  bool name_it();

  int directory_ = -1;
  int fd_ = -1;
  std::string temporary_;  // its hidden name, "" while it has none
  int slot_ = -1;          // its signal-cleanup slot while it has a name
};
