// Small hand-made streams of methods 3 to 6, whose encoders the system does
// not have, for runs of the real program.
#pragma once

#include "support/archive_layout.h"

// Method 3, P = 4, L = 3: "abc", then a copy of 3 from position 0: "abcabc".
Bytes window_stream();
// Method 6, P = 9 (W = 256), L = 3: the same text.
Bytes coded_window_stream();
// Methods 4 and 5, K = 2: literal a, literal b, index 1, index 2 ("abbb" for
// method 4, "abb\x02" for method 5).
Bytes history_stream();
