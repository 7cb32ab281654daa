/*
 * Draws one line on standard error and redraws it over itself. set() drops calls that come less
 * than kInterval after the last drawing, so callers may report often; clear() wipes the line and
 * lets the next set() draw at once.
 */
#include "tovra/shared/progress.h"

#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);

int terminal_width() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

}  // namespace

std::string human_size(uint64_t bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at GiB, so 2 TiB reads "2048.0 GiB"; 1536 bytes read "1.5 KiB".
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
  return text;
}

// last_ starts one interval back so that the first set() draws; it is computed from start_, which
// must stay declared before it.
ProgressLine::ProgressLine(bool quiet, uint64_t total)
    : enabled_(!quiet && isatty(STDERR_FILENO)),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      last_(start_ - kInterval) {}

void ProgressLine::set(uint64_t done, const std::string& item) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return;
  last_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  std::string rate = seconds > 0 ? human_size(static_cast<uint64_t>(done / seconds)) + "/s" : "";
  std::string line = human_size(done) + " of " + human_size(total_) + "  " + rate + "  " + item;
  // One column stays free so that the cursor does not wrap and \r returns to the same row.
  size_t width = static_cast<size_t>(terminal_width()) - 1;
  if (line.size() > width) line.resize(width);
  fprintf(stderr, "\r%s\x1b[K", line.c_str());
  fflush(stderr);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  fprintf(stderr, "\r\x1b[K");
  fflush(stderr);
  shown_ = false;
  last_ = std::chrono::steady_clock::now() - kInterval;
}
