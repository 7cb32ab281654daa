/*
 * Splits paths with dos_split into drive, directory, base and extension, then goes the other way,
 * from such parts or whole member names to output names. Both slash styles count as separators.
 * The tables rest on the length limits as much as on the syntax, and a failing row is named by its
 * path.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/dos_name.h"

namespace {

// Parts keep their punctuation: the drive its colon, the directory its last separator, the
// extension its dot. A part that is absent is an empty string.
struct Case {
  std::string path;
  const char* drive;
  const char* directory;
  const char* base;
  const char* extension;
};

TEST(DosSplit, Parts) {
  const Case cases[] = {
      {"A.TXT", "", "", "A", ".TXT"},
      {"C:\\DIR\\FILE.EXT", "C:", "\\DIR\\", "FILE", ".EXT"},
      {"d:rel/name.c", "d:", "rel/", "name", ".c"},
      {"dir/sub\\x", "", "dir/sub\\", "x", ""},
      {"longbasename.html", "", "", "longbase", ".htm"},
      {"a.b.c", "", "", "a.b", ".c"},
      {"dir.d/noext", "", "dir.d/", "noext", ""},
      {".profile", "", "", "", ".pro"},
      {"   lead.txt", "", "", "lead", ".txt"},
      {"trail/", "", "trail/", "", ""},
      {"", "", "", "", ""},
      {"C:", "C:", "", "", ""},
      {":x", "", "", ":x", ""},
      // The directory is cut to 65 characters.
      {std::string(70, 'd') + "/f.x", "",
       "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "f", ".x"},
      // Only 80 characters are looked at: the extension beyond them is lost.
      {std::string(79, 'n') + ".ext", "", "", "nnnnnnnn", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("path '" + c.path + "'");
    DosPath parts;
    dos_split(c.path.c_str(), &parts);
    EXPECT_STREQ(parts.drive, c.drive);
    EXPECT_STREQ(parts.directory, c.directory);
    EXPECT_STREQ(parts.base, c.base);
    EXPECT_STREQ(parts.extension, c.extension);
  }
}

// The name comes from the member and the place from the destination, whose own file name is
// dropped. A destination directory therefore needs its trailing slash, as in "out/".
TEST(DosMerge, MemberOutputPath) {
  struct Merge {
    const char* member;
    const char* destination;
    const char* expected;
  };
  const Merge cases[] = {
      {"C:\\DIR\\FILE.EXT", "", "FILE.EXT"},
      {"sub/readme.txt", "out/", "out/readme.txt"},
      {"x.y", "D:\\TARGET\\ignored.nam", "D:\\TARGET\\x.y"},
      {"name/", "", ""},
      {"..", "", ".."},
  };
  for (const Merge& c : cases) {
    char out[kDosPathSize];
    member_output_path(c.member, c.destination, out);
    EXPECT_STREQ(out, c.expected) << c.member << " into " << c.destination;
  }
  // The four parts are joined as they stand, so the separators must already be in the directory.
  DosPath parts = {"C:", "\\A\\", "B", ".C"};
  char merged[kDosPathSize];
  dos_merge(&parts, merged);
  EXPECT_STREQ(merged, "C:\\A\\B.C");
}

// The name field ends at 48 bytes: what stands past them is never seen, so a
// long directory can hide the real base name, or cut it.
TEST(DosMerge, ExtractedName) {
  struct Name {
    std::string member;
    const char* expected;
  };
  // Forty x, ".txt" and the slash take 45 of the 48 bytes, which leaves "dro" of "dropped.dat".
  const Name cases[] = {
      {"README.TXT", "README.TXT"},     {"docs\\letters\\longbasename.html", "longbase.htm"},
      {"C:report.doc", "report.doc"},   {std::string(44, 'd') + "/abc.txt", "abc"},
      {std::string(47, 'd') + "/", ""}, {std::string(40, 'x') + ".txt" + "/dropped.dat", "dro"},
  };
  for (const Name& c : cases) {
    char out[kDosPathSize];
    extracted_name(c.member.c_str(), out);
    EXPECT_STREQ(out, c.expected) << c.member;
  }
}

}  // namespace
