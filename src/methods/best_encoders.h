// The encoders that search hard for the smallest stream (`--best`), beside
// the method table's own: only method 0 has one. CLI and tests only.
#pragma once

#include <stdint.h>

#include "methods/encoder_input.h"

// The searching encoder of `method`, nullptr when it has none.
StreamEncoder find_best_encoder(int16_t method);

// The encoder of `method`: the searching one when `best` is set and the
// method has one, the method table's otherwise.
StreamEncoder choose_encoder(int16_t method, bool best);
