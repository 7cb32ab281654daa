// What a decoder reports: whether it succeeded, what went wrong and, where the
// words name one, the path. The decoders never print; one table
// (decode_result.cpp) holds the words of every failure, and the front end
// that ran the decoder prints them (the program) or puts them in a sentence of
// its own (the CLI).
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr int16_t kDecodeDone = 0;
constexpr int16_t kDecodeFailed = 1;
// A method-0 stream that ends before its end symbol, or a window decoder out
// of memory: the program's run must end. Only the program turns that into its
// exit; every other front end treats it as a failure.
constexpr int16_t kDecodeRunEnds = 2;

// Room for a temporary name such as "999999.tmp".
constexpr int kTempNameSize = 16;

// What went wrong: one value per row of the table of words.
enum class DecodeMessage : uint8_t {
  kNone,  // nothing to say: success, or a failure without words
  kRleCodeCut,
  kRlePacketCut,
  kEscapeRleCodeCut,
  kEscapeRlePacketCut,
  kWindowCut,
  kWindowHeader,
  kWindowCopyTooLong,
  kHistoryCut,
  kHistoryHeader,
  kSixpackCut,
  kOutOfMemory,
  kSourceUnreadable,
  kDestinationUnwritable,
  kWrapperSourceUnreadable,
};

struct DecodeResult {
  int16_t status;  // kDecodeDone, kDecodeFailed or kDecodeRunEnds
  DecodeMessage message;
  // The path the words name, else nullptr: the source or destination that the
  // failing entry was handed, which the caller still holds. A temporary file
  // of the ANALYZE wrapper is gone with the wrapper's call, so its name is
  // kept in `temp_name` instead (path nullptr then). Read it through
  // decode_result_path.
  const char* path;
  char temp_name[kTempNameSize];
};

inline DecodeResult decode_done() {
  return DecodeResult{kDecodeDone, DecodeMessage::kNone, nullptr, {}};
}
inline DecodeResult decode_failed(DecodeMessage message = DecodeMessage::kNone,
                                  const char* path = nullptr) {
  return DecodeResult{kDecodeFailed, message, path, {}};
}
inline DecodeResult decode_run_ends(DecodeMessage message) {
  return DecodeResult{kDecodeRunEnds, message, nullptr, {}};
}

// The path the result's words name; nullptr when they name none.
inline const char* decode_result_path(const DecodeResult* result) {
  return result->temp_name[0] != '\0' ? result->temp_name : result->path;
}

// A row of the table: the line the program prints is `lead`, then `words`
// with the result's path for its %s, then a line end, on `stream` (1:
// standard output, 2: standard error, standard output flushed first).
struct DecodeMessageText {
  DecodeMessage message;
  int stream;
  const char* lead;   // "Error: ", or the blank before the method-0 line
  const char* words;  // a text of text_format.h, at most one %s
};

// The row of `message`; nullptr for kNone.
const DecodeMessageText* decode_message_text(DecodeMessage message);
// The whole line of `result` into `out` (`size` bytes, NUL included), as
// format_text does: the length of the whole line is returned, "" for kNone.
size_t format_decode_message(const DecodeResult* result, char* out, size_t size);
