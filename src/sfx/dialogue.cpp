/*
 * Asks one question with a default answer: the capital letter in the brackets marks the default,
 * and the answer is echoed as a word.
 */
#include "sfx/dialogue.h"

int16_t ask_yes_no(RunContext* run, const char* question, int16_t default_yes) {
  if (run->settings.prompts_enabled == 0) return default_yes;
  const Console* console = &run->console;
  if (console->prepare_key != nullptr) console->prepare_key(console->context);
  console_printf(console, "%s ? [%c/%c] : ", question, default_yes != 0 ? 'Y' : 'y',
                 default_yes != 0 ? 'n' : 'N');
  console_flush(console);
  int key = console->read_key != nullptr ? console->read_key(console->context) : -1;
  // Enter, an unknown key and -1 at the end of input keep the default.
  int16_t answer = default_yes != 0 ? 1 : 0;
  if (key == 'n' || key == 'N') answer = 0;
  if (key == 'y' || key == 'Y') answer = 1;
  console_printf(console, "%s\n", answer != 0 ? "Yes" : "No");
  return answer;
}
