/*
 * Picks the encoder for a method: the searching one when best is requested and one exists,
 * otherwise whatever find_encoder returns.
 */
#include "methods/best_encoders.h"

#include "methods/encoders.h"
#include "methods/method_table.h"
#include "methods/sixpack/best_encoder.h"

StreamEncoder find_best_encoder(int16_t method) {
  return method == kMethodSixpack ? sixpack_best_encode_stream : nullptr;
}

StreamEncoder choose_encoder(int16_t method, bool best) {
  StreamEncoder searching = best ? find_best_encoder(method) : nullptr;
  return searching != nullptr ? searching : find_encoder(method);
}
