#include "tovra/read/overwrite_question.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "common/file_util.h"
#include "tovra/shared/signals.h"

namespace {

// A failed write to the terminal changes nothing of the answer.
void tell(int fd, const std::string& text) {
  write_all(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

std::unique_ptr<OverwriteQuestion> OverwriteQuestion::open_terminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<OverwriteQuestion>(new OverwriteQuestion(fd));
}

OverwriteQuestion::~OverwriteQuestion() { close(fd_); }

int OverwriteQuestion::read_key(const struct termios& saved) {
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &raw);
  // Nothing typed before the question answers it.
  tcflush(fd_, TCIFLUSH);
  unsigned char keys[32];
  ssize_t n;
  do {
    n = read(fd_, keys, sizeof keys);
  } while (n < 0 && errno == EINTR);
  tcsetattr(fd_, TCSANOW, &saved);
  return n > 0 ? keys[0] : -1;
}

Overwrite OverwriteQuestion::ask(const std::string& name) {
  all_ = none_ = false;
  struct termios saved;
  if (tcgetattr(fd_, &saved) != 0) return Overwrite::kNever;
  // From before the question shows until its answer: an ending signal then
  // restores the terminal and ends the question's line.
  note_terminal(fd_, &saved);
  tell(fd_, "Overwrite " + name + "? [y]es, [n]o, [A]ll, [N]one: ");
  int key = read_key(saved);
  forget_terminal();
  Overwrite answer = Overwrite::kNever;
  std::string echo = "no";
  if (key == 'y' || key == 'Y') {
    answer = Overwrite::kAlways;
    echo = "yes";
  } else if (key == 'A') {
    answer = Overwrite::kAlways;
    all_ = true;
    echo = "all";
  } else if (key == 'N') {
    none_ = true;
    echo = "none";
  }
  tell(fd_, echo + "\n");
  return answer;
}
