// `--best` of `tovra pack` and `tovra encode`: the searching encoder's
// streams, extracted by the real tovra-sfx and read back by the CLI.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/pack_result.h"
#include "support/sfx_fixture.h"

namespace {

// Text-like lines with repeats near and far, longer than the window.
std::string text_like(size_t size, uint32_t seed) {
  // The modulus that picks a word below is this table's length, 15; change them together.
  static const char* const kWords[] = {"window", "member",  "copy", "stream", "of",
                                       "the",    "archive", "tree", "weight", "range",
                                       "length", "literal", "gap",  "symbol", "block"};
  std::string text;
  uint32_t x = seed;
  while (text.size() < size) {
    // Unsigned arithmetic wraps, so a seed gives the same text on every run. The picks use shifted
    // values because the low bits of such a generator repeat after a few steps.
    x = x * 1103515245u + 12345u;
    text += kWords[(x >> 16) % 15];
    text += (x >> 8) % 9 == 0 ? "\n" : " ";
  }
  // The last word usually overshoots; cutting it gives exactly `size` bytes.
  text.resize(size);
  return text;
}

// Records with runs of padding, as object files have.
std::string binary_like(size_t size) {
  std::string bytes;
  for (uint32_t i = 0; bytes.size() < size; ++i) {
    // A record is these 4 bytes and 5 zeros, or 300 zeros at every 29th, so 9 or 304 bytes. For i
    // = 0 the product is 0 too, and the data opens with 304 zeros.
    uint32_t v = i * 2654435761u;
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    bytes.append(i % 29 == 0 ? 300 : 5, '\0');
  }
  bytes.resize(size);
  return bytes;
}

// Keeps the sources in a directory of their own, apart from the archive in programs_ and the
// extracted files in work_, so that a file found in work_ was put there by extraction. The CLI
// runs inside inputs_, and relative names in its arguments are resolved there.
class CliBest : public SfxTest {
 protected:
  ProgramResult tovra(const std::vector<std::string>& args) {
    return run_program(cli_program(), args, inputs_.path());
  }
  std::string input(const std::string& name, const std::string& content) {
    inputs_.write(name, content);
    return inputs_.path(name);
  }
  std::string output() const { return programs_.path("out.sfx"); }

  TempDir inputs_;
};

// One set of options added to the pack command. The name becomes part of the test's name, where
// gtest takes only letters, digits and underscores.
struct PackCase {
  const char* name;
  std::vector<std::string> options;
};

// gtest finds this by its name and prints the case with it, instead of dumping the struct's bytes.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class CliBestPack : public CliBest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(CliBestPack, TheProgramExtractsTheInputs) {
  const std::string text = text_like(70000, 3);
  const std::string binary = binary_like(50000);
  // The list also creates the inputs, as input() writes each file and returns its path. The
  // one-byte and the empty file are the smallest sources an encoder can get.
  std::vector<std::string> args = {"pack",
                                   output(),
                                   input("notes.txt", text),
                                   input("data.bin", binary),
                                   input("one.txt", "x"),
                                   input("empty.txt", "")};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  ProgramResult p = tovra(args);
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(pack_notes(p), "");
  // Two readers check the same archive: the CLI here, then the packed program extracting itself.
  ProgramResult t = tovra({"test", output()});
  EXPECT_EQ(t.status, 0) << t.out << t.err;
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(work_.read("notes.txt"), text);
  EXPECT_EQ(work_.read("data.bin"), binary);
  EXPECT_EQ(work_.read("one.txt"), "x");
  EXPECT_EQ(work_.read("empty.txt"), "");
  // The whole set is compared, so a stray or temporary file left by the extraction fails the test
  // as well.
  EXPECT_EQ(files(), (std::set<std::string>{"notes.txt", "data.bin", "one.txt", "empty.txt"}));
}

// --best stands both before and after --method and --solid, since its effect must not depend on
// the order. The first case names no method and so covers the default.
INSTANTIATE_TEST_SUITE_P(
    Options, CliBestPack,
    ::testing::Values(PackCase{"best", {"--best"}},
                      PackCase{"best_sixpack", {"--method", "sixpack", "--best"}},
                      PackCase{"best_auto", {"--best", "--method", "auto", "-j", "2"}},
                      PackCase{"best_solid", {"--solid", "sixpack", "--best"}},
                      PackCase{"best_solid_members_too",
                               {"--solid", "sixpack", "--method", "sixpack", "--best"}}),
    [](const ::testing::TestParamInfo<PackCase>& p) { return p.param.name; });

struct RuleCase {
  const char* name;
  std::vector<std::string> options;
  const char* named;  // how the message names the method
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class CliBestRule : public CliBest, public ::testing::WithParamInterface<RuleCase> {};

// Checks the refusal in full: status 3, nothing on standard output, the exact message, and no
// output file.
TEST_P(CliBestRule, OnlyForMethodsThatSearch) {
  std::vector<std::string> args = {"pack", output(), input("a.txt", text_like(3000, 1)), "--best"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  ProgramResult p = tovra(args);
  EXPECT_EQ(p.status, 3);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, std::string("tovra pack: --best is only for sixpack (the methods with a "
                               "searching encoder), not ") +
                       GetParam().named + "\n");
  EXPECT_EQ(access(output().c_str(), F_OK), -1) << "nothing is written";
}

// In the last case the members' method does search, but the solid one does not; the refusal must
// name the solid method.
INSTANTIATE_TEST_SUITE_P(
    Methods, CliBestRule,
    ::testing::Values(RuleCase{"rle1", {"--method", "rle1"}, "--method rle1"},
                      RuleCase{"rle2", {"--method", "rle2"}, "--method rle2"},
                      RuleCase{"stored", {"--method", "stored"}, "--method stored"},
                      RuleCase{"solid_rle1", {"--solid", "rle1"}, "--solid rle1"},
                      RuleCase{"solid_rle2_members_sixpack",
                               {"--solid", "rle2", "--method", "sixpack"},
                               "--solid rle2"}),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return p.param.name; });

TEST_F(CliBest, EncodeWritesAStreamThatDecodeReadsBack) {
  const std::string text = text_like(60000, 9);
  ProgramResult e = tovra({"encode", "sixpack", "--best", input("in.txt", text), "s.6"});
  ASSERT_EQ(e.status, 0) << e.err;
  // "in.txt" can be given by its bare name because the call above has already written it to
  // inputs_.
  ProgramResult plain = tovra({"encode", "sixpack", "in.txt", "d.6"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Equal streams would mean that --best was accepted and had no effect, which the round trip
  // below could not show.
  EXPECT_NE(inputs_.read("s.6"), inputs_.read("d.6")) << "the searching encoder's own stream";
  ProgramResult d = tovra({"decode", "sixpack", "s.6", "back.txt"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(inputs_.read("back.txt"), text);
}

TEST_F(CliBest, EncodeWithoutASearchingEncoderIsAUsageError) {
  ProgramResult e = tovra({"encode", "rle2", "--best", input("in.txt", "abc"), "s.r"});
  EXPECT_EQ(e.status, 3);
  // Here the method is named without an option before it, since encode takes it as a plain
  // argument.
  EXPECT_EQ(e.err,
            "tovra encode: --best is only for sixpack (the methods with a searching encoder), "
            "not rle2\n");
  EXPECT_EQ(access(inputs_.path("s.r").c_str(), F_OK), -1);
}

// The encoder holds a block of the input, never the whole of it: the input
// alone takes half the address space allowed.
TEST_F(CliBest, MemoryStaysBoundedWhateverTheInputSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  const std::string big = text_like(16 << 20, 17);
  // Only the file is wanted; the command names it relative to inputs_, its working directory.
  input("big.txt", big);
  ProgramOptions options;
  options.address_space_limit = int64_t{32} << 20;
  options.deadline_seconds = 240;
  // One job, because the stack of each further thread would count against the address space too.
  ProgramResult p = run_program(cli_program(), {"pack", output(), "big.txt", "--best", "-j", "1"},
                                inputs_.path(), options);
  ASSERT_EQ(p.status, 0) << p.err;
  // Runs without the limit: only packing has to stay within it, and this shows that the archive
  // made under it is whole.
  ProgramResult t = tovra({"test", output()});
  EXPECT_EQ(t.status, 0) << t.out << t.err;
  EXPECT_EQ(t.out, "ok     big.txt\n1 member tested, 0 failed\n");
}

}  // namespace
