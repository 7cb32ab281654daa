// File contents for generated cases: text-like, random, runs of one byte,
// zeros, or a mix of these; and sizes from a few bytes to some 100 KB, with
// the block edges of 8192 bytes drawn often.
#pragma once

#include <stddef.h>

#include <string>

#include "text_util.h"

enum class ContentKind { kText, kRandom, kRuns, kZeros, kMixed };

const char* content_kind_name(ContentKind kind);
ContentKind draw_content_kind(Rng* rng);
std::string make_content(Rng* rng, ContentKind kind, size_t size);
// Up to `largest` bytes (the block edges only when they fit).
size_t draw_size(Rng* rng, size_t largest);
