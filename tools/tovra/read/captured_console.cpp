/*
 * Collects what a decoder prints through the Console callbacks, into text_ by way of the context
 * pointer, and distils the first line of it into a failure reason.
 */
#include "tovra/read/captured_console.h"

namespace {

constexpr size_t kKeptText = 4096;

}  // namespace

CapturedConsole::CapturedConsole() : console_{write, flush, nullptr, progress, this, nullptr} {}

void CapturedConsole::write(void* context, int, const char* text, size_t length) {
  std::string& kept = static_cast<CapturedConsole*>(context)->text_;
  // Text past the limit is dropped: with 4090 bytes kept, a write of 10 adds only its first 6.
  if (kept.size() < kKeptText) kept.append(text, std::min(length, kKeptText - kept.size()));
}

void CapturedConsole::flush(void*) {}

void CapturedConsole::progress(void*, int32_t, int32_t) {}

std::string CapturedConsole::reason() const {
  std::string line = text_.substr(0, text_.find('\n'));
  size_t start = line.find_first_not_of(' ');
  line = start == std::string::npos ? "" : line.substr(start);
  const std::string prefix = "Error: ";
  if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
