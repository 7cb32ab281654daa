/*
 * Builds the console texts a run is expected to print and the self-extracting files that produce
 * them. Member helpers turn text into records, plain_archive lays those out as an archive, and
 * make_sfx joins the archive's bytes to the program under test. run then starts the result in a
 * separate work directory, so that files() does not list the executable itself.
 */
#include "support/sfx_fixture.h"

#include <sys/stat.h>

#include "methods/encoders.h"

// rfind with position 0 tests for a prefix only: a target beginning "windows-" gives "Windows",
// every other one "Linux".
const std::string kBanner = std::string("TOVRA 0.95:412 SFX self-extracting archive for ") +
                            (sfx_target().rfind("windows-", 0) == 0 ? "Windows" : "Linux") + "\n";
const std::string kExtractYes =
    "Extract the contents of this SFX into the current directory ? [y/N] : Yes\n";
const std::string kExtractNo =
    "Extract the contents of this SFX into the current directory ? [y/N] : No\n";

std::string overwrite(const std::string& name, bool yes) {
  return "Overwrite " + name + " ? [Y/n] : " + (yes ? "Yes\n" : "No\n");
}
std::string extracting(const std::string& name) { return "\r           Extracting " + name + "\r"; }
// The second space pads "Extracted" to the width of "Extracting", so after the carriage return
// this line covers the earlier one exactly.
std::string extracted(const std::string& name) { return "\r           Extracted  " + name + "\n"; }
std::string both_lines(const std::string& name) { return extracting(name) + extracted(name); }
std::string error_line(const std::string& text) { return "Error: " + text + "\n"; }
Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes encoded(int16_t method, const std::string& content) {
  Bytes out;
  // A failed encoding marks the test as failed but does not stop it; the caller still gets
  // whatever `out` holds.
  EXPECT_TRUE(encode_buffer(method, to_bytes(content), &out));
  return out;
}

Bytes analyze_wrapped(int16_t method, const Bytes& stream, uint16_t high) {
  const uint16_t low = static_cast<uint16_t>(method);
  Bytes out;
  // Byte by byte: inserting the stream after an initialised word draws a
  // false array-bounds warning.
  out.reserve(4 + stream.size());
  // Low byte first in each half: method 3 with high 0xCDAB gives 03 00 AB CD.
  for (uint8_t byte : {static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8),
                       static_cast<uint8_t>(high), static_cast<uint8_t>(high >> 8)})
    out.push_back(byte);
  for (uint8_t byte : stream) out.push_back(byte);
  return out;
}

MemberRecord stored_member(const std::string& name, const std::string& content) {
  MemberRecord m;
  m.name = name;
  m.stored = to_bytes(content);
  return m;
}

MemberRecord encoded_member(const std::string& name, int32_t method, const Bytes& stream,
                            const std::string& content) {
  MemberRecord m;
  m.name = name;
  m.method = method;
  m.stored = stream;
  // Kept apart from `stream`, so a test can pair a stream with content it does not decode to.
  m.content = to_bytes(content);
  return m;
}

MemberRecord sixpack_member(const std::string& name, const std::string& content) {
  return encoded_member(name, 0, encoded(0, content), content);
}

ArchiveLayout plain_archive(const std::vector<MemberRecord>& members, const std::string& comment) {
  ArchiveLayout layout;
  layout.body = build_library(members);
  layout.comment = comment;
  return layout;
}

std::string SfxTest::make_sfx(const Bytes& archive, const std::string& name) {
  Bytes file = build_sfx(sfx_bytes(), archive);
  programs_.write(name, file);
  std::string path = programs_.path(name);
  // run() executes this path directly, which needs the execute bit.
  chmod(path.c_str(), 0755);
  return path;
}

ProgramResult SfxTest::run(const std::string& sfx, const std::string& keys) {
  return run_program(sfx, {}, work_.path(), keys);
}
