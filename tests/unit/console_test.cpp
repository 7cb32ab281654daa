/*
 * Pins the exact text, flush counts and answers of the console functions: yes/no questions,
 * progress marks and error messages. Questions need a whole run, so their tests use a CapturedRun
 * fed with keys or a RunContext set up by hand; the other functions take a bare console. Output is
 * collected in memory and compared in full, so a change of wording or spacing fails here. Flushes
 * are counted because they decide when a prompt or mark becomes visible and how the two output
 * streams interleave.
 */
#include "common/console.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sfx/dialogue.h"
#include "sfx/file_env.h"
#include "support/captured_run.h"
#include "support/console_capture.h"

namespace {

// The expected text covers both the prompt and the echoed answer. The capital letter in the
// brackets marks the default.
struct PromptCase {
  std::string keys;
  int16_t default_yes;
  std::string expected;
  int16_t answer;
};

TEST(AskYesNo, PromptFormsAndAnswers) {
  // Only y and n, in either case, decide. Running out of keys, Enter, Escape or another key gives
  // the default: x with default 1 answers Yes, 7 with default 0 answers No.
  const PromptCase cases[] = {
      {"", 1, "Q ? [Y/n] : Yes\n", 1},  {"\n", 1, "Q ? [Y/n] : Yes\n", 1},
      {"\n", 0, "Q ? [y/N] : No\n", 0}, {"y", 0, "Q ? [y/N] : Yes\n", 1},
      {"Y", 0, "Q ? [y/N] : Yes\n", 1}, {"n", 1, "Q ? [Y/n] : No\n", 0},
      {"N", 1, "Q ? [Y/n] : No\n", 0},  {"x", 1, "Q ? [Y/n] : Yes\n", 1},
      {"7", 0, "Q ? [y/N] : No\n", 0},  {"\x1b", 0, "Q ? [y/N] : No\n", 0},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE("keys '" + c.keys + "' default " + std::to_string(c.default_yes));
    CapturedRun run(c.keys);
    EXPECT_EQ(ask_yes_no(run.run(), "Q", c.default_yes), c.answer);
    EXPECT_EQ(run.out(), c.expected);
    EXPECT_EQ(run.flushes(), 1);  // the prompt is flushed, the echo is not
  }
}

TEST(AskYesNo, PromptsDisabledReturnsDefaultSilently) {
  CapturedRun run("n");
  // With prompts off, the waiting n must be neither read nor echoed.
  run.run()->settings.prompts_enabled = 0;
  EXPECT_EQ(ask_yes_no(run.run(), "Q", 1), 1);
  EXPECT_EQ(ask_yes_no(run.run(), "Q", 0), 0);
  run.run()->settings.prompts_enabled = 1;
  EXPECT_EQ(run.out(), "");
  // Had a silent call used up the n, no key would be left and the answer would be the default, 1.
  EXPECT_EQ(ask_yes_no(run.run(), "Q", 1), 0);  // the key was never read before
}

TEST(ShowProgress, FieldsAndDivision) {
  struct Case {
    int32_t done, total;
    const char* expected;
  };
  // Figures are divided by 1024 and truncated toward zero: 1023 gives 0, 5000 gives 4, and -2047
  // gives -1, not -2. They are padded to four columns on the right, and a longer number such as
  // 10000 widens its field.
  const Case cases[] = {{1023, 2048, "\r[0   /2   ]"},
                        {5000, 10240, "\r[4   /10  ]"},
                        {0, 0, "\r[0   /0   ]"},
                        {10240000, 20480000, "\r[10000/20000]"},
                        {-2047, 2048, "\r[-1  /2   ]"}};
  for (const Case& c : cases) {
    ConsoleCapture console;
    show_progress(console.console(), c.done, c.total);
    EXPECT_EQ(console.out(), c.expected);
    EXPECT_EQ(console.flushes(), 1);
  }
}

// A console with a progress hook gets the figures instead of the text.
TEST(ShowProgress, HookTakesTheMark) {
  struct Seen {
    std::string text;
    int flushes = 0;
    std::vector<std::pair<int32_t, int32_t>> marks;
  } seen;
  // The initialisers go by position, so they must follow the order of Console's fields. The
  // lambdas capture nothing and reach seen through the pointer they are passed.
  Console console{
      [](void* c, int, const char* text, size_t n) { static_cast<Seen*>(c)->text.append(text, n); },
      [](void* c) { ++static_cast<Seen*>(c)->flushes; },
      nullptr,
      [](void* c, int32_t done, int32_t total) {
        static_cast<Seen*>(c)->marks.emplace_back(done, total);
      },
      &seen,
      nullptr};
  show_progress(&console, 5000, 10240);
  show_progress(&console, -1, 0);
  EXPECT_EQ(seen.text, "");
  EXPECT_EQ(seen.flushes, 0);
  // The hook gets the figures undivided, 5000 and not 4, and a negative count or zero total
  // arrives unchanged.
  EXPECT_EQ(seen.marks, (std::vector<std::pair<int32_t, int32_t>>{{5000, 10240}, {-1, 0}}));
}

// A console without keys answers every question with its default.
TEST(AskYesNo, ConsoleWithoutKeysTakesTheDefault) {
  ConsoleCapture capture;
  // A copy, so that only its read_key is cleared while its text still lands in the capture.
  Console no_keys = *capture.console();
  no_keys.read_key = nullptr;
  // On the heap: a run holds its buffers.
  auto run = std::make_unique<RunContext>();
  run_context_init(run.get(), no_keys);
  EXPECT_EQ(ask_yes_no(run.get(), "Q", 1), 1);
  EXPECT_EQ(ask_yes_no(run.get(), "Q", 0), 0);
  // The question and the default are still printed, unlike when prompts are disabled.
  EXPECT_EQ(capture.out(), "Q ? [Y/n] : Yes\nQ ? [y/N] : No\n");
}

TEST(ConsoleMessages, ExactTexts) {
  ConsoleCapture console;
  // The percent sign here and the %s below must come out literally, so neither text may be used as
  // a format string.
  print_message(console.console(), "100% done\n");
  EXPECT_EQ(console.flushes(), 1);
  report_error(console.console(), "Something %s");
  report_out_of_memory(console.console());
  report_open_failure(console.console(), "a.txt", 1);
  report_open_failure(console.console(), "b.txt", 0);
  // The low byte of 0x100 is zero, so a flag narrowed to 8 bits would wrongly say write.
  report_open_failure(console.console(), "c.txt", 0x100);  // any set bit of the flag means read
  EXPECT_EQ(console.out(),
            "100% done\nError: Something %s\nError: Out of memory\n"
            "Error: Can't open a.txt for read\nError: Can't open b.txt for write\n"
            "Error: Can't open c.txt for read\n");
  // Still the one flush from print_message; the error reports add none.
  EXPECT_EQ(console.flushes(), 1);
  console_error(console.console(), " UNEXPECTED END OF FILE\n");
  EXPECT_EQ(console.err(), " UNEXPECTED END OF FILE\n");
  EXPECT_EQ(console.flushes(), 2);  // standard output goes first
}

TEST(ConsoleMessages, WriteFailureNamesTheFileAndTheReason) {
  for (int error : {ENOSPC, EFBIG, EIO}) {
    ConsoleCapture console;
    report_write_error(console.console(), "a.txt", error);
    // The expected reason comes from strerror as well, because its wording differs between
    // systems.
    EXPECT_EQ(console.out(), std::string("Error: Can't write a.txt: ") + strerror(error) + "\n");
    EXPECT_EQ(console.flushes(), 0);
  }
}

TEST(ConsoleMessages, LongTextsAreNotCut) {
  ConsoleCapture console;
  // Long enough to overrun a line buffer of ordinary size, so the closing words would be lost if
  // the message were built in one.
  std::string path(3000, 'p');
  report_open_failure(console.console(), path.c_str(), 0);
  EXPECT_EQ(console.out(), "Error: Can't open " + path + " for write\n");
}

}  // namespace
