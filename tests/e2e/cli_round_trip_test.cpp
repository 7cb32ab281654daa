// A generated tree packed with every method and extracted again by
// `tovra extract`: every file comes back byte for byte, under its name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "support/sfx_fixture.h"

namespace {

// A tree of text and binary files of many sizes, around the copy blocks, in
// nested directories; the names are valid DOS names, unique once flattened.
std::map<std::string, std::string> make_tree(const TempDir& dir) {
  std::map<std::string, std::string> files;
  uint32_t x = 2024;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 16;
  };
  const size_t sizes[] = {0, 1, 3, 100, 8191, 8192, 8193, 20000, 70000};
  mkdir(dir.path("docs").c_str(), 0755);
  mkdir(dir.path("docs/deep").c_str(), 0755);
  int n = 0;
  for (size_t size : sizes) {
    for (bool text : {true, false}) {
      std::string content;
      while (content.size() < size) {
        if (text)
          content += "word" + std::to_string(next() % 50) + (next() % 9 == 0 ? "\n" : " ");
        else
          content.push_back(static_cast<char>(next()));
      }
      content.resize(size);
      const char* where = n % 3 == 0 ? "" : n % 3 == 1 ? "docs/" : "docs/deep/";
      std::string name = "f" + std::to_string(n++) + (text ? ".txt" : ".bin");
      dir.write(where + name, content);
      files[name] = content;
    }
  }
  return files;
}

using CliRoundTrip = SfxTest;

TEST_F(CliRoundTrip, EveryMethodComesBackByteForByte) {
  TempDir tree;
  std::map<std::string, std::string> files = make_tree(tree);
  const std::vector<std::vector<std::string>> methods = {
      {"--method", "stored"}, {"--method", "sixpack"},
      {"--method", "rle1"},   {"--method", "rle2"},
      {"--method", "auto"},   {},
      {"--solid", "sixpack"}, {"--solid", "rle2", "--method", "rle1"}};
  for (const std::vector<std::string>& method : methods) {
    std::string label;
    for (const std::string& m : method) label += m + " ";
    SCOPED_TRACE(label);
    std::vector<std::string> args = {"pack", "-q", "-r", programs_.path("tree.sfx"), tree.path()};
    args.insert(args.end(), method.begin(), method.end());
    ProgramResult packed = run_program(cli_program(), args, work_.path());
    ASSERT_EQ(packed.status, 0) << packed.err;
    TempDir out;
    ProgramResult r =
        run_program(cli_program(), {"extract", "-q", "-d", out.path(), programs_.path("tree.sfx")},
                    work_.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::set<std::string> names;
    for (const auto& [name, content] : files) {
      names.insert(name);
      EXPECT_EQ(out.read(name), content) << name;
    }
    EXPECT_EQ(out.entries(), names);
  }
}

}  // namespace
