#pragma once

#include <stdint.h>

// DOS-style match without backtracking: "*" stops at the first occurrence of
// the character after it; "?" takes one character; a used-up pattern matches
// whatever is left of the name. Case-sensitive. 1 on a match, else 0.
int16_t wildcard_match(const char* pattern, const char* name);
