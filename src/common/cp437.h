// Code page 437, the character set of DOS names: the code points of its
// bytes 0x80 to 0xFF (the bytes below are ASCII).
#pragma once

#include <stdint.h>

extern const uint16_t kCp437High[128];
