/*
 * Runs wildcard_match over a table of pattern and name pairs; a pattern that runs out matches even
 * with name left over, and case counts.
 */
#include "sfx/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* pattern;
  const char* name;
  int16_t match;
};

TEST(WildcardMatch, Table) {
  // A star gives no second try: for "*AB" on "AAB" it stops at the first A, B then meets A, and
  // the result is 0.
  const Case cases[] = {
      {"*.*", "A.TXT", 1}, {"*.*", "README", 0},    {"*.*", ".x", 1},      {"*", "", 1},
      {"", "", 1},         {"", "anything", 1},     {"*", "abc", 1},       {"?", "", 0},
      {"?", "a", 1},       {"?", "ab", 1},          {"A.B", "A.BAK", 1},   {"*AB", "AAB", 0},
      {"*AB", "XAB", 1},   {"*.TXT", "A.B.TXT", 0}, {"*.TXT", "a.txt", 0}, {"*.TXT", "A.TXT", 1},
      {"**.c", "x.c", 1},  {"*?", "", 0},           {"*?", "a", 1},        {"a*", "a", 1},
      {"a*b", "a", 0},     {"abc", "ab", 0},        {"ab?", "ab", 0},      {"*.?", "a.b", 1},
      {"A", "a", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
  }
}

}  // namespace
