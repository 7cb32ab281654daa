// Builds self-extracting files with the archive writer and runs the real
// tovra-sfx on them in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/archive_layout.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

// The console texts of a run.
extern const std::string kBanner;
extern const std::string kExtractYes;  // the first question answered Yes
extern const std::string kExtractNo;
// Inline, so that the tables other files build from them at start-up find them
// made: a member's checksum fails; the body temp cannot be read for its own.
inline const std::string kCrc = "Error: CRC does not match\n";
inline const std::string kChecksumOpenFailure =
    "Fatal Error: File cannot be opened while calculating the CRC\n"
    "The current archive will be corrupt, and so, please set the option\n"
    "to ignore the CRC when extracting files from this archive\n";
std::string overwrite(const std::string& name, bool yes);  // the question and its answer
std::string extracting(const std::string& name);
std::string extracted(const std::string& name);
std::string both_lines(const std::string& name);  // extracting + extracted
std::string error_line(const std::string& text);
Bytes to_bytes(const std::string& text);

// `content` encoded with `method`.
Bytes encoded(int16_t method, const std::string& content);
// The ANALYZE wrapper: a four-byte word, the wrapped method in its low half and
// `high` (which the decoders pass over) in the other, then `stream`.
Bytes analyze_wrapped(int16_t method, const Bytes& stream, uint16_t high = 0xCDAB);

// A stored member holding `content`, all checks on.
MemberRecord stored_member(const std::string& name, const std::string& content);
// A member of `method` whose stored bytes are `stream` and whose content
// checksum is that of `content`, all checks on.
MemberRecord encoded_member(const std::string& name, int32_t method, const Bytes& stream,
                            const std::string& content);
// `content` encoded with method 0, all checks on.
MemberRecord sixpack_member(const std::string& name, const std::string& content);
// A non-solid archive of `members`, all checks on.
ArchiveLayout plain_archive(const std::vector<MemberRecord>& members,
                            const std::string& comment = "");

class SfxTest : public ::testing::Test {
 protected:
  // Writes the program followed by the archive, executable, outside the work directory.
  std::string make_sfx(const Bytes& archive, const std::string& name = "test.sfx");
  std::string make_sfx(const ArchiveLayout& layout) { return make_sfx(build_archive(layout)); }
  // Runs it in the work directory with `keys` on standard input.
  ProgramResult run(const std::string& sfx, const std::string& keys = "y");
  // Every entry of the work directory.
  std::set<std::string> files() const { return work_.entries(); }

  TempDir programs_;
  TempDir work_;
};
