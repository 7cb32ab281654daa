// The CLI's names in process: UTF-8 read strictly (shortest forms only, no
// surrogates, nothing past U+10FFFF, no cut characters), names shown with
// their control bytes escaped, and the names `pack` stores members under.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "tovra/pack/names.h"
#include "tovra/shared/names.h"

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores. Rows with length 0 carry cp 0 as filler, since the test does not
// compare it there.
struct DecodeCase {
  const char* name;
  std::string bytes;
  uint32_t cp;    // what the first character decodes to
  size_t length;  // 0: not valid UTF-8 there
};
// Shown by its name in test output, not as bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Ints let bytes above 127 be listed without a narrowing error, and push_back keeps zero bytes:
// b({0}) has length 1, where the literal "\0" would convert to an empty string.
std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int c : bytes) s.push_back(static_cast<char>(c));
  return s;
}

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, TakesShortestFormsOnly) {
  const DecodeCase& c = GetParam();
  // No row expects 99, so a decoder that returns without setting the length fails, even in the
  // rows that expect 0.
  size_t length = 99;
  uint32_t cp = utf8_decode_at(c.bytes, 0, &length);
  EXPECT_EQ(length, c.length);
  // The value returned for invalid input is left open; only the zero length signals it.
  if (c.length != 0) {
    EXPECT_EQ(cp, c.cp);
  }
  // Each row holds a single character or a broken one, so the whole string is valid exactly when
  // the decoded length covers it. The cut E2 82 gives 0 against a size of 2 and must be rejected.
  EXPECT_EQ(is_valid_utf8(c.bytes), c.length == c.bytes.size());
}

// Rows sit on both sides of each limit. C2 80 carries 2 * 64 = 0x80, the least value that needs
// two bytes, while C1 BF would carry 0x7F, which fits in one. Likewise E0 9F BF would be 0x7FF, F0
// 8F BF BF would be 0xFFFF, and F4 90 80 80 would be 0x110000, one past the largest.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decode,
    ::testing::Values(DecodeCase{"Ascii", "A", 'A', 1}, DecodeCase{"Nul", b({0}), 0, 1},
                      DecodeCase{"TwoByteLeast", b({0xC2, 0x80}), 0x80, 2},
                      DecodeCase{"TwoByteOverlongNul", b({0xC0, 0x80}), 0, 0},
                      DecodeCase{"TwoByteOverlongHigh", b({0xC1, 0xBF}), 0, 0},
                      DecodeCase{"ThreeByteLeast", b({0xE0, 0xA0, 0x80}), 0x800, 3},
                      DecodeCase{"ThreeByteOverlong", b({0xE0, 0x9F, 0xBF}), 0, 0},
                      DecodeCase{"BelowSurrogates", b({0xED, 0x9F, 0xBF}), 0xD7FF, 3},
                      DecodeCase{"FirstSurrogate", b({0xED, 0xA0, 0x80}), 0, 0},
                      DecodeCase{"LastSurrogate", b({0xED, 0xBF, 0xBF}), 0, 0},
                      DecodeCase{"AboveSurrogates", b({0xEE, 0x80, 0x80}), 0xE000, 3},
                      DecodeCase{"FourByteLeast", b({0xF0, 0x90, 0x80, 0x80}), 0x10000, 4},
                      DecodeCase{"FourByteOverlong", b({0xF0, 0x8F, 0xBF, 0xBF}), 0, 0},
                      DecodeCase{"Largest", b({0xF4, 0x8F, 0xBF, 0xBF}), 0x10FFFF, 4},
                      DecodeCase{"PastLargest", b({0xF4, 0x90, 0x80, 0x80}), 0, 0},
                      DecodeCase{"FiveByteLead", b({0xF8, 0x88, 0x80, 0x80, 0x80}), 0, 0},
                      DecodeCase{"LoneContinuation", b({0x80}), 0, 0},
                      DecodeCase{"CutShort", b({0xE2, 0x82}), 0, 0},
                      DecodeCase{"BadContinuation", b({0xE2, 0x28, 0xA1}), 0, 0}),
    [](const ::testing::TestParamInfo<DecodeCase>& p) { return p.param.name; });

TEST(Utf8DecodeAt, DecodesFromTheMiddleAndStopsAtTheEnd) {
  // Offsets: a at 0, é at 1 and 2, the cut character at 3 and 4.
  std::string text = "a" + b({0xC3, 0xA9}) + b({0xE2, 0x82});  // a, é, then a cut character
  size_t length = 0;
  EXPECT_EQ(utf8_decode_at(text, 1, &length), 0xE9u);
  EXPECT_EQ(length, 2u);
  // E2 announces three bytes but two are left. The length still holds 2 from the call before, so
  // the 0 shows that a failure overwrites it.
  utf8_decode_at(text, 3, &length);
  EXPECT_EQ(length, 0u);
}

// Rows may leave out the last field; they then expect line feeds to be escaped like other
// controls.
struct DisplayCase {
  const char* name;
  std::string bytes;
  std::string shown;
  bool keep_newlines = false;
};
// Shown by its name in test output, not as bytes.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayText : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayText, EscapesControlsReadsCp437) {
  const DisplayCase& c = GetParam();
  EXPECT_EQ(display_text(c.bytes, c.keep_newlines), c.shown);
}

// A backslash is doubled so that one in a name cannot be taken for the start of an escape. C2 85
// is shown by its decoded value, U+0085, not as two bytes. U+202F, just past the override U+202E,
// stays as it is. Where the bytes are not UTF-8, each high byte is read alone: C0 80 becomes └Ç,
// and ED A0 80 becomes φáÇ.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayText,
    ::testing::Values(
        DisplayCase{"Plain", "README.TXT", "README.TXT"},
        DisplayCase{"Backslash", "A\\B", "A\\\\B"},
        DisplayCase{"Escape", b({0x1B}) + "[2J", "\\x1b[2J"},
        DisplayCase{"LineEnds", "a\r\nb\t", "a\\r\\nb\\t"},
        DisplayCase{"LineEndsKept", "a\nb", "a\nb", true},
        DisplayCase{"Delete", b({0x7F}), "\\x7f"},
        DisplayCase{"C1InUtf8", b({0xC2, 0x85}), "\\x85"},
        // Right-to-left override, first and last isolate: would reorder the name.
        DisplayCase{"BidiOverride", "EVIL" + b({0xE2, 0x80, 0xAE}) + "TXT.EXE",
                    "EVIL\\u202eTXT.EXE"},
        DisplayCase{"BidiEmbedding", b({0xE2, 0x80, 0xAA}), "\\u202a"},
        DisplayCase{"BidiIsolates", b({0xE2, 0x81, 0xA6, 0xE2, 0x81, 0xA9}), "\\u2066\\u2069"},
        DisplayCase{"NextToBidi", b({0xE2, 0x80, 0xAF}), b({0xE2, 0x80, 0xAF})},
        DisplayCase{"Utf8Stays", b({0xC3, 0x9C}) + "BER", b({0xC3, 0x9C}) + "BER"},
        // Not UTF-8 as a whole: every byte above 127 is code page 437 (0x9A is Ü).
        DisplayCase{"Cp437", b({0x9A}) + "BER", b({0xC3, 0x9C}) + "BER"},
        DisplayCase{"OverlongIsCp437", b({0xC0, 0x80}), b({0xE2, 0x94, 0x94, 0xC3, 0x87})},
        DisplayCase{"SurrogateIsCp437", b({0xED, 0xA0, 0x80}),
                    b({0xCF, 0x86, 0xC3, 0xA1, 0xC3, 0x87})}),
    [](const ::testing::TestParamInfo<DisplayCase>& p) { return p.param.name; });

TEST(DisplayPath, ShowsBytesThatAreNotUtf8AsHex) {
  // One bad byte does not change how the rest is read: FF is escaped and the é after it stays.
  // There is no fallback to code page 437 as in display_text.
  EXPECT_EQ(display_path("dir/" + b({0xFF}) + "x" + b({0xC3, 0xA9})),
            "dir/\\xffx" + b({0xC3, 0xA9}));
  // A surrogate is refused as a character, so its three bytes are escaped one by one.
  EXPECT_EQ(display_path(b({0xED, 0xA0, 0x80})), "\\xed\\xa0\\x80");
}

TEST(OutputFileName, EncodingsAndLowerCase) {
  std::string cp437 = b({0x9A}) + "BERSIC.TXT";  // ÜBERSIC.TXT on DOS
  std::string utf8 = b({0xC3, 0x9C}) + "BERSIC.TXT";
  // kRaw hands the bytes through, even though 9A is not UTF-8.
  EXPECT_EQ(output_file_name(cp437, NameEncoding::kRaw, false), cp437);
  EXPECT_EQ(output_file_name(cp437, NameEncoding::kCp437, false), utf8);
  // 9A cannot begin a UTF-8 character, so kAuto reads the name as code page 437; the valid UTF-8
  // name in the next check is kept.
  EXPECT_EQ(output_file_name(cp437, NameEncoding::kAuto, false), utf8);
  EXPECT_EQ(output_file_name(utf8, NameEncoding::kAuto, false), utf8);
  // Forced to UTF-8, the stray 9A turns into U+FFFD, the replacement character, instead of Ü.
  EXPECT_EQ(output_file_name(cp437, NameEncoding::kUtf8, false),
            b({0xEF, 0xBF, 0xBD}) + "BERSIC.TXT");
  EXPECT_EQ(output_file_name("README.TXT", NameEncoding::kAuto, true), "readme.txt");
  // One lower-case letter is enough to leave the whole name as it is.
  EXPECT_EQ(output_file_name("ReadMe.TXT", NameEncoding::kAuto, true), "ReadMe.TXT");
  // The letters of code page 437 and of UTF-8 names are lowered too.
  std::string lower = b({0xC3, 0xBC}) + "bersic.txt";
  // Both encodings of the name must end as the same lowered UTF-8 bytes.
  EXPECT_EQ(output_file_name(cp437, NameEncoding::kAuto, true), lower);
  EXPECT_EQ(output_file_name(utf8, NameEncoding::kAuto, true), lower);
  // In raw mode the lowering stays within the code page: Ü is 9A and ü is 81, so the result is
  // still one byte for that letter.
  EXPECT_EQ(output_file_name(cp437, NameEncoding::kRaw, true), b({0x81}) + "bersic.txt");
  // A lower-case letter outside ASCII means the name is not all capitals.
  EXPECT_EQ(output_file_name(b({0xC3, 0xBC}) + "BER.TXT", NameEncoding::kAuto, true),
            b({0xC3, 0xBC}) + "BER.TXT");
  // Greek and Cyrillic capitals: ΣΟΦ.TXT and ДОК.TXT.
  EXPECT_EQ(
      output_file_name(b({0xCE, 0xA3, 0xCE, 0x9F, 0xCE, 0xA6}) + ".TXT", NameEncoding::kAuto, true),
      b({0xCF, 0x83, 0xCE, 0xBF, 0xCF, 0x86}) + ".txt");
  // Here only the second byte changes, as in D0 94 to D0 B4. Greek Σ above changes its lead byte
  // too, CE A3 to CF 83, so adding a fixed offset to one byte would not serve both.
  EXPECT_EQ(
      output_file_name(b({0xD0, 0x94, 0xD0, 0x9E, 0xD0, 0x9A}) + ".TXT", NameEncoding::kAuto, true),
      b({0xD0, 0xB4, 0xD0, 0xBE, 0xD0, 0xBA}) + ".txt");
}

TEST(CodePage437, RoundTripAndNamesWithoutAForm) {
  std::string utf8 = b({0xC3, 0x9C}) + "ber";
  std::string cp437;
  ASSERT_TRUE(utf8_to_cp437(utf8, &cp437));
  EXPECT_EQ(cp437, b({0x9A}) + "ber");
  // Converting back must give the starting bytes, with the ASCII letters untouched in both
  // directions.
  EXPECT_EQ(cp437_to_utf8(cp437), utf8);
  EXPECT_FALSE(utf8_to_cp437(b({0xE2, 0x82, 0xAC}), &cp437));  // the euro sign
  EXPECT_FALSE(utf8_to_cp437(b({0xC0, 0x80}), &cp437));        // not UTF-8 at all
}

struct StoredCase {
  const char* name;
  std::string file_name;
  std::string stored;  // empty: refused
};
// Shown by its name in test output, not as bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class PackStoredName : public ::testing::TestWithParam<StoredCase> {};

TEST_P(PackStoredName, CutWhereACharacterEnds) {
  const StoredCase& c = GetParam();
  NameVerdict v = stored_name_for(c.file_name, StoredNames::kUtf8);
  EXPECT_EQ(v.stored, c.stored);
  // A name is either stored without a problem or refused with one, never both. The problem text is
  // printed if this check fails.
  EXPECT_EQ(v.problem.empty(), !c.stored.empty()) << v.problem;
}

// The base may take 8 bytes and the extension 3, counted in bytes and split at the last dot. In
// abcdefgé the é would fill bytes 8 and 9, so the base stops at 7; in abcdeféx it ends exactly at
// 8 and only the x is dropped. In the extension teé the é would need bytes 3 and 4, which leaves
// te.
INSTANTIATE_TEST_SUITE_P(
    Table, PackStoredName,
    ::testing::Values(StoredCase{"Kept", "notes.txt", "notes.txt"},
                      StoredCase{"BaseAndExtensionCut", "README.abs-guide", "README.abs"},
                      StoredCase{"LastDotDecides", "a.b.c", "a.b.c"},
                      // é (two bytes) would end at byte 9: the base stops before it.
                      StoredCase{"Utf8NotSplitInTheBase", "abcdefg" + b({0xC3, 0xA9}) + ".txt",
                                 "abcdefg.txt"},
                      StoredCase{"Utf8EndsAtTheLimit", "abcdef" + b({0xC3, 0xA9}) + "x.txt",
                                 "abcdef" + b({0xC3, 0xA9}) + ".txt"},
                      StoredCase{"Utf8NotSplitInTheExtension", "a.te" + b({0xC3, 0xA9}), "a.te"},
                      StoredCase{"NoDot", "Makefile", ""},
                      StoredCase{"NothingBeforeTheDot", ".hidden", ""}, StoredCase{"Empty", "", ""},
                      StoredCase{"Overlong", "a" + b({0xC0, 0x80}) + ".txt", ""},
                      StoredCase{"Surrogate", "a" + b({0xED, 0xA0, 0x80}) + ".txt", ""},
                      StoredCase{"Control", "a\tb.txt", ""}, StoredCase{"Drive", "c:x.txt", ""},
                      StoredCase{"LeadingBlank", " a.txt", ""}),
    [](const ::testing::TestParamInfo<StoredCase>& p) { return p.param.name; });

// The DOS name with the names of `taken` held already.
std::string dos_name_for(const std::string& file_name, const std::set<std::string>& taken) {
  // The lookup is exact and case-sensitive, so the names in the set must already be in upper case.
  return dos_name_avoiding(file_name,
                           [&taken](const std::string& name) { return taken.count(name) != 0; });
}

TEST(PackDosName, UniqueUpperCaseNamesWithADot) {
  // A name without an extension still ends in a dot.
  EXPECT_EQ(dos_name_for("Makefile", {}), "MAKEFILE.");
  EXPECT_EQ(dos_name_for("notes.text", {}), "NOTES.TEX");
  // The leading dot goes and the rest becomes the base, where stored_name_for refuses the same
  // name.
  EXPECT_EQ(dos_name_for(".hidden", {}), "HIDDEN.");
  // The blank is dropped, but the plus sign is replaced by an underscore.
  EXPECT_EQ(dos_name_for("a b+c.txt", {}), "AB_C.TXT");
  std::set<std::string> taken = {"NOTES.TXT", "NOTES~1.TXT"};
  // The plain name and ~1 are both held, so the count moves on to 2.
  EXPECT_EQ(dos_name_for("notes.txt", taken), "NOTES~2.TXT");
  // The first 8 letters, LONGERNA, are held. The base is then cut to 6 so that ~1 still fits
  // within 8.
  EXPECT_EQ(dos_name_for("longername.txt", {"LONGERNA.TXT"}), "LONGER~1.TXT");
  // Names that differ only in case share a key, so they count as the same output.
  EXPECT_EQ(output_name_key("Notes.Txt"), output_name_key("NOTES.TXT"));
}

}  // namespace
