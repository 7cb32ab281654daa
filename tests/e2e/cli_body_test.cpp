// The body checksum as `test`, `extract` and `list --json --test` take it
// from the blocks the members are read from: a byte that only the body
// checksum covers, changed anywhere in the body (a member's data read through
// the walk or by a job of its own, a member passed over, a record's padding,
// what lies behind a solid body's stream), fails it with any number of
// threads, and an intact body never does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "methods/method_table.h"
#include "methods/sixpack/encoder.h"
#include "support/sfx_fixture.h"

namespace {

// A stored member that nothing but the body checksum covers.
MemberRecord unchecked_member(const std::string& name, size_t size) {
  std::string content;
  for (size_t i = 0; i < size; ++i) content += static_cast<char>('a' + (i * 7 + i / 13) % 26);
  MemberRecord m = stored_member(name, content);
  m.check_stored = 0;
  return m;
}

// Where member `index`'s record begins in a plain body.
size_t record_at(const std::vector<MemberRecord>& members, size_t index) {
  size_t at = 0;
  for (size_t i = 0; i < index; ++i) at += kMemberHeaderSize + members[i].stored.size();
  return at;
}

// The body changed at one byte after its checksum was taken.
ArchiveLayout changed_at(ArchiveLayout layout, std::optional<size_t> at) {
  layout.body_checksum = checksum_of(layout.body);
  if (at) layout.body[*at] ^= 0x40;
  return layout;
}

struct BodyCase {
  std::string name;
  ArchiveLayout layout;
  std::vector<std::string> patterns;
  bool fails;
};
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

std::vector<BodyCase> body_cases() {
  std::vector<MemberRecord> three = {stored_member("a.txt", "first"),
                                     unchecked_member("free.bin", 300000),
                                     stored_member("c.txt", "last")};
  size_t free_data = record_at(three, 1) + kMemberHeaderSize;
  size_t c_padding = record_at(three, 2) + 40;  // in the name field, behind its NUL
  std::vector<MemberRecord> many;
  for (int i = 0; i < 1100; ++i)
    many.push_back(i % 2 == 0 ? stored_member("m" + std::to_string(i) + ".txt", "x")
                              : unchecked_member("u" + std::to_string(i) + ".txt", 40));
  size_t late = record_at(many, 1051) + kMemberHeaderSize + 5;

  ArchiveLayout solid = plain_archive(three);
  solid.flags = kFlagSolid;
  solid.solid_method = kMethodSixpack;
  EXPECT_TRUE(compress_sixpack_buffer(build_library(three), &solid.body));
  size_t stream_end = solid.body.size();
  solid.body.resize(stream_end + 100, 'z');  // behind the stream: read by no decoder

  return {
      {"intact", changed_at(plain_archive(three), std::nullopt), {}, false},
      {"member_read", changed_at(plain_archive(three), free_data + 70000), {}, true},
      {"first_byte", changed_at(plain_archive(three), free_data), {}, true},
      {"passed_over_intact", changed_at(plain_archive(three), std::nullopt), {"c.txt"}, false},
      {"passed_over", changed_at(plain_archive(three), free_data + 5), {"c.txt"}, true},
      {"record", changed_at(plain_archive(three), c_padding), {}, true},
      {"many_intact", changed_at(plain_archive(many), std::nullopt), {}, false},
      {"many_late", changed_at(plain_archive(many), late), {}, true},
      {"solid_intact", changed_at(solid, std::nullopt), {}, false},
      {"solid_behind", changed_at(solid, stream_end + 50), {}, true},
  };
}

class CliBody : public SfxTest, public ::testing::WithParamInterface<BodyCase> {
 protected:
  ProgramResult cli(std::vector<std::string> args, const std::string& jobs,
                    const std::string& sfx) {
    args.insert(args.begin() + 1, {"-j", jobs});
    args.push_back(sfx);
    for (const std::string& p : GetParam().patterns) args.push_back(p);
    return run_program(cli_program(), args, work_.path());
  }
};

TEST_P(CliBody, EveryByteCountsOnce) {
  const BodyCase& c = GetParam();
  std::string sfx = make_sfx(c.layout);
  const std::string failed = "FAILED (body): the body checksum does not match\n";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    ProgramResult test = cli({"test", "-q"}, jobs, sfx);
    EXPECT_EQ(test.out.rfind(failed, 0) == 0, c.fails) << test.out;
    EXPECT_EQ(test.status, c.fails ? 1 : 0) << test.out << test.err;

    ProgramResult extract = cli({"extract", "-q", "-o", "-d", "out"}, jobs, sfx);
    EXPECT_EQ(extract.status, c.fails ? 1 : 0) << extract.err;
    EXPECT_EQ(
        extract.err.rfind("tovra extract: " + sfx + ": the body checksum does not match", 0) == 0,
        c.fails)
        << extract.err;

    if (!c.patterns.empty()) continue;  // list takes no patterns
    ProgramResult list = cli({"list", "--json", "--test"}, jobs, sfx);
    nlohmann::json doc = nlohmann::json::parse(list.out);
    EXPECT_EQ(doc["body_checksum_ok"], !c.fails) << list.out.substr(0, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliBody, ::testing::ValuesIn(body_cases()),
                         [](const ::testing::TestParamInfo<BodyCase>& p) { return p.param.name; });

}  // namespace
