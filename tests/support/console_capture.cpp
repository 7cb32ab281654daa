/*
 * Backs a Console with static callbacks that receive the capture object as their context, so
 * printed text lands in its strings and keys come from its script.
 */
#include "support/console_capture.h"

ConsoleCapture::ConsoleCapture(std::string keys)
    : console_{write, flush, read_key, nullptr, this, nullptr}, keys_(std::move(keys)) {}

void ConsoleCapture::write(void* context, int stream, const char* text, size_t length) {
  auto* self = static_cast<ConsoleCapture*>(context);
  (stream == 2 ? self->err_ : self->out_).append(text, length);
}

void ConsoleCapture::flush(void* context) { ++static_cast<ConsoleCapture*>(context)->flushes_; }

int ConsoleCapture::read_key(void* context) {
  auto* self = static_cast<ConsoleCapture*>(context);
  if (self->next_key_ >= self->keys_.size()) return -1;
  // The unsigned cast keeps a key byte of 0x80 or above from turning negative and passing for the
  // -1 of ended input.
  return static_cast<unsigned char>(self->keys_[self->next_key_++]);
}
