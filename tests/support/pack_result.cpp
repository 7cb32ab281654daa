/*
 * Finds the last line of standard error and cuts the text there, into the notes before it and the
 * line itself.
 */
#include "support/pack_result.h"

#include <gtest/gtest.h>

namespace {

constexpr const char kClosing[] = "tovra pack: wrote ";

// Where the closing line begins in `err`, or npos.
size_t closing_at(const std::string& err) {
  if (err.empty() || err.back() != '\n') return std::string::npos;
  // Starts before the final line end: "a\nb\n" finds index 1, so the last line begins at 2.
  size_t at = err.rfind('\n', err.size() - 2);
  at = at == std::string::npos ? 0 : at + 1;
  return err.compare(at, sizeof kClosing - 1, kClosing) == 0 ? at : std::string::npos;
}

}  // namespace

std::string pack_notes(const ProgramResult& pack) {
  size_t at = closing_at(pack.err);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no closing line in: " << pack.err;
    return pack.err;
  }
  return pack.err.substr(0, at);
}

std::string pack_closing_line(const ProgramResult& pack) {
  size_t at = closing_at(pack.err);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no closing line in: " << pack.err;
    return "";
  }
  // The 1 is the line end that closing_at has required.
  return pack.err.substr(at, pack.err.size() - at - 1);
}
