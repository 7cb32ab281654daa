#include "methods/rle/decoder.h"

#include <stdio.h>
#include <string.h>

#include "common/console.h"
#include "common/file_util.h"

namespace {

// What sets the two codes apart.
struct RunLengthCode {
  bool counts_skip_escape;         // method 2: a count above the escape stands for one less
  DecodeMessage end_after_escape;  // the input ended after an escape head
  DecodeMessage end_after_count;   // ... after the escape and a count
};

constexpr RunLengthCode kZeroEscape = {false, DecodeMessage::kRleCodeCut,
                                       DecodeMessage::kRlePacketCut};
constexpr RunLengthCode kEscapeByte = {true, DecodeMessage::kEscapeRleCodeCut,
                                       DecodeMessage::kEscapeRlePacketCut};

constexpr uint32_t kProgressStep = 1024;

// The token counter and the progress threshold. They are signed 32-bit counts
// compared as such; kept unsigned here so that they wrap instead of overflowing.
struct TokenProgress {
  uint32_t tokens;
  uint32_t threshold;
  int32_t total;
  const Console* console;
};

// Counts one token. It reports when the count before it exceeds the threshold:
// at the second token, then every 1024 tokens.
void count_token(TokenProgress* p) {
  int32_t before = static_cast<int32_t>(p->tokens);
  p->tokens += 1;
  if (before > static_cast<int32_t>(p->threshold)) {
    show_progress(p->console, static_cast<int32_t>(p->tokens), p->total);
    p->threshold += kProgressStep;
  }
}

// How many tokens can be counted before the next one that reports.
uint64_t quiet_tokens(const TokenProgress& p) {
  int64_t before = static_cast<int32_t>(p.tokens);
  int64_t threshold = static_cast<int32_t>(p.threshold);
  return before > threshold ? 0 : static_cast<uint64_t>(threshold - before + 1);
}

size_t run_length(uint8_t count, uint8_t escape, bool counts_skip_escape) {
  return count - (counts_skip_escape && count > escape ? 1 : 0);
}

constexpr uint64_t kByteOnes = 0x0101010101010101ull;
constexpr uint64_t kByteHighs = 0x8080808080808080ull;
constexpr size_t kWord = sizeof(uint64_t);
// Escape, count and value.
constexpr size_t kLongestToken = 3;
// A run writes at most 255 bytes, stored in whole words: 256 bytes of room.
constexpr size_t kFastRoom = 256;

// Nonzero when one of the eight bytes of `word` is 00.
inline uint64_t zero_byte_in(uint64_t word) { return (word - kByteOnes) & ~word & kByteHighs; }

inline uint64_t smallest(uint64_t a, uint64_t b) { return a < b ? a : b; }

// Decodes at most `quiet` tokens straight from the input buffer into the
// output buffer, while a whole token is sure to be buffered and to fit. Stops
// early otherwise; the caller goes on token by token. Returns the tokens done.
uint64_t decode_buffered(InStream* in, OutStream* out, uint8_t escape, bool counts_skip_escape,
                         uint64_t quiet) {
  const uint8_t* p = in->next;
  const uint8_t* const p_end = in->end;
  uint8_t* o = out->next;
  uint8_t* const o_end = out->end;
  const uint64_t escape_word = kByteOnes * escape;
  uint64_t done = 0;
  while (done < quiet && static_cast<size_t>(p_end - p) >= kLongestToken &&
         static_cast<size_t>(o_end - o) >= kFastRoom) {
    if (*p != escape) {
      // A stretch of literals, one token per byte; a word at a time while no
      // byte of the word is the escape.
      size_t limit = static_cast<size_t>(smallest(
          smallest(static_cast<size_t>(p_end - p), static_cast<size_t>(o_end - o)), quiet - done));
      size_t k = 0;
      uint64_t word;
      while (k + kWord <= limit) {
        memcpy(&word, p + k, kWord);
        if (zero_byte_in(word ^ escape_word) != 0) break;
        memcpy(o + k, &word, kWord);
        k += kWord;
      }
      while (k < limit && p[k] != escape) {
        o[k] = p[k];
        ++k;
      }
      p += k;
      o += k;
      done += k;
      continue;
    }
    uint8_t count = p[1];
    if (count == escape) {
      *o++ = escape;
      p += 2;
    } else {
      // Whole words, past the run's end if need be: that room is free.
      size_t run = run_length(count, escape, counts_skip_escape);
      uint64_t value_word = kByteOnes * p[2];
      for (size_t k = 0; k < run; k += kWord) memcpy(o + k, &value_word, kWord);
      o += run;
      p += kLongestToken;
    }
    ++done;
  }
  in->next = p;
  out->next = o;
  return done;
}

DecodeResult decode_tokens(const Console* console, InStream* in, OutStream* out, uint8_t escape,
                           int64_t source_size, const RunLengthCode& code) {
  TokenProgress progress = {0, 0, static_cast<int32_t>(source_size), console};
  for (;;) {
    uint64_t quiet = quiet_tokens(progress);
    if (quiet > 0)
      progress.tokens +=
          static_cast<uint32_t>(decode_buffered(in, out, escape, code.counts_skip_escape, quiet));
    // Token by token: across the ends of the buffers, and the token that reports.
    int head = stream_get(in);
    if (head < 0) return decode_done();
    count_token(&progress);
    if (head != escape) {
      stream_put(out, static_cast<uint8_t>(head));
      continue;
    }
    int count = stream_get(in);
    if (count < 0) return decode_failed(code.end_after_escape);
    if (count == escape) {
      stream_put(out, escape);
      continue;
    }
    int value = stream_get(in);
    if (value < 0) return decode_failed(code.end_after_count);
    stream_fill(out, static_cast<uint8_t>(value),
                run_length(static_cast<uint8_t>(count), escape, code.counts_skip_escape));
  }
}

// `context` is the StreamDecoder.
DecodeResult rle_file_core(const void* context, const Console* console, InStream* in,
                           int64_t source_size, OutStream* out) {
  return (*static_cast<const StreamDecoder*>(context))(console, in, source_size, out);
}

DecodeResult decode_rle_file(const FileEnv* env, const char* source, const char* destination,
                             StreamDecoder decode) {
  // Opened for update although it is only read: a source that cannot be
  // written (a read-only file) is refused. Its size is the progress total.
  return run_file_entry(env, source, destination, EntrySource{true, true}, rle_file_core, &decode);
}

}  // namespace

DecodeResult zero_escape_rle_decode(const Console* console, InStream* in, int64_t source_size,
                                    OutStream* out) {
  return decode_tokens(console, in, out, 0, source_size, kZeroEscape);
}

DecodeResult escape_byte_rle_decode(const Console* console, InStream* in, int64_t source_size,
                                    OutStream* out) {
  // An empty source has no escape byte; the token loop then ends at once.
  int escape = stream_get(in);
  return decode_tokens(console, in, out, static_cast<uint8_t>(escape), source_size, kEscapeByte);
}

DecodeResult decode_zero_escape_rle(const FileEnv* env, const char* source,
                                    const char* destination) {
  return decode_rle_file(env, source, destination, zero_escape_rle_decode);
}

DecodeResult decode_escape_byte_rle(const FileEnv* env, const char* source,
                                    const char* destination) {
  return decode_rle_file(env, source, destination, escape_byte_rle_decode);
}
