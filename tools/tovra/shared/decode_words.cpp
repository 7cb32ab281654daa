/*
 * Turns decode results into strings by calling the buffer-filling formatters twice, first without
 * a buffer for the length, then to fill a string of that length.
 */
#include "tovra/shared/decode_words.h"

#include "common/text_format.h"

std::string decode_words(const DecodeResult& result) {
  const DecodeMessageText* text = decode_message_text(result.message);
  if (text == nullptr) return "";
  const char* path = decode_result_path(&result);
  std::string words(format_text(nullptr, 0, text->words, path), '\0');
  // The size counts the string's own terminator: 5 characters are passed as 6.
  format_text(&words[0], words.size() + 1, text->words, path);
  return words;
}

std::string decode_reason(const DecodeResult& result) {
  std::string words = decode_words(result);
  return words.empty() ? "it does not decode" : words;
}

std::string decode_line(const DecodeResult& result) {
  std::string line(format_decode_message(&result, nullptr, 0), '\0');
  format_decode_message(&result, &line[0], line.size() + 1);
  return line;
}
