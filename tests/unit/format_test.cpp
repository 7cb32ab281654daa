/*
 * Holds format_text to the output and return value of snprintf, then checks by hand what happens
 * when the text does not fit the buffer.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "common/text_format.h"

namespace {

// The formatter must print what the C library prints for every form it supports.
#define EXPECT_SAME(...)                                    \
  do {                                                      \
    char ours[64], theirs[64];                              \
    size_t n = format_text(ours, sizeof ours, __VA_ARGS__); \
    int m = snprintf(theirs, sizeof theirs, __VA_ARGS__);   \
    EXPECT_STREQ(ours, theirs);                             \
    EXPECT_EQ(n, static_cast<size_t>(m));                   \
  } while (0)

TEST(FormatText, MatchesTheCLibrary) {
  EXPECT_SAME("plain text");
  EXPECT_SAME("%s and %s", "one", "");
  EXPECT_SAME("[%c/%c]", 'Y', 'n');
  EXPECT_SAME("\r[%-4ld/%-4ld]", 0L, 2L);
  // The width is a minimum: both numbers exceed four digits and must print whole, without padding.
  EXPECT_SAME("\r[%-4ld/%-4ld]", 10000L, 123456L);
  EXPECT_SAME("%ld.tmp", 999999L);
  // The second value is the lowest 32-bit integer, whose magnitude has no positive 32-bit
  // counterpart.
  EXPECT_SAME("%ld %ld", -1L, -2147483648L);
  EXPECT_SAME("%d|%5d|%-5d|", -42, 7, 7);
  EXPECT_SAME("%u %lu %x %lx", 4294967295u, 18446744073709551615ul, 255u, 0xdeadbeeful);
  EXPECT_SAME("%8s|%-8s|", "ab", "cd");
  EXPECT_SAME("100%% done");
}

TEST(FormatText, CutsAtTheBufferAndReportsTheWholeLength) {
  char small[6];
  // Six bytes hold five characters and the NUL, yet the result counts all eight.
  EXPECT_EQ(format_text(small, sizeof small, "%s", "abcdefgh"), 8u);
  EXPECT_STREQ(small, "abcde");
  char none[1] = {'x'};
  // With size 0 not even a NUL may be written, so the 'x' must survive.
  EXPECT_EQ(format_text(none, 0, "%d", 12345), 5u);
  EXPECT_EQ(none[0], 'x');
}

}  // namespace
