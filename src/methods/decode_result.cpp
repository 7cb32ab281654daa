/*
 * Turns a DecodeResult into the line of text a front end shows. A constant table pairs each
 * failure with a stream, a lead and words; decode_message_text finds the row, and
 * format_decode_message joins lead, words, path and line end in the caller's buffer.
 */
#include "methods/decode_result.h"

#include "common/text_format.h"

namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;
constexpr const char kError[] = "Error: ";

// Every fixed text a decoder has. Out of memory is one line for all of them
// (window, history, method 0); whether it ends the run is the status's to say.
const DecodeMessageText kTexts[] = {
    {DecodeMessage::kRleCodeCut, kOut, kError, "Premature EOF encountered in RLE code"},
    {DecodeMessage::kRlePacketCut, kOut, kError, "Premature EOF encountered in RLE packet"},
    {DecodeMessage::kEscapeRleCodeCut, kOut, kError, "Premature EOF encountered in MoxRLE-2 code"},
    {DecodeMessage::kEscapeRlePacketCut, kOut, kError,
     "Premature EOF encountered in MoxRLE-2 packet"},
    {DecodeMessage::kWindowCut, kOut, kError, "Premature EOF encountered in window code"},
    {DecodeMessage::kWindowHeader, kOut, kError, "Invalid window stream header"},
    {DecodeMessage::kWindowCopyTooLong, kOut, kError, "Window copy runs past the end of the data"},
    {DecodeMessage::kHistoryCut, kOut, kError, "Premature EOF encountered in history code"},
    {DecodeMessage::kHistoryHeader, kOut, kError, "Invalid history stream header"},
    {DecodeMessage::kSixpackCut, kErr, " ", "UNEXPECTED END OF FILE"},
    {DecodeMessage::kOutOfMemory, kOut, kError, "Out of memory"},
    {DecodeMessage::kSourceUnreadable, kOut, kError, "file %s cannot be opened for read"},
    {DecodeMessage::kDestinationUnwritable, kOut, kError, "file %s cannot be opened for write"},
    {DecodeMessage::kWrapperSourceUnreadable, kOut, kError, "Cannot open %s"},
};

}  // namespace

// A linear search by value, so the order of the rows does not matter; the row returned lives as
// long as the program.
const DecodeMessageText* decode_message_text(DecodeMessage message) {
  for (const DecodeMessageText& text : kTexts)
    if (text.message == message) return &text;
  return nullptr;
}

// Lengths add up in full even when the buffer is short, while `at` is held at `size` so that `size
// - at` cannot wrap below zero. "Out of memory" gives 7 + 13 + 1 = 21; with a size of 10 the words
// get 3 bytes, the line end gets 0, and 21 is still returned.
size_t format_decode_message(const DecodeResult* result, char* out, size_t size) {
  const DecodeMessageText* text = decode_message_text(result->message);
  if (text == nullptr) return format_text(out, size, "%s", "");
  size_t lead = format_text(out, size, "%s", text->lead);
  size_t at = lead < size ? lead : size;
  size_t words = format_text(out + at, size - at, text->words, decode_result_path(result));
  at = lead + words < size ? lead + words : size;
  return lead + words + format_text(out + at, size - at, "\n");
}
