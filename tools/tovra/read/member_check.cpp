#include "tovra/read/member_check.h"

#include <memory>

#include "archive/checksum.h"
#include "archive/reader.h"
#include "methods/method_table.h"
#include "tovra/shared/decode_words.h"
#include "tovra/shared/method_names.h"

namespace {

// The member's stored bytes as the decoder takes them, limited to its size,
// checksummed block by block as they are handed out.
struct StoredBytes {
  InStream in;
  InStream* data;
  int64_t left;
  ChecksumState sum;

  static bool refill(InStream* in) {
    StoredBytes* s = static_cast<StoredBytes*>(in->context);
    if (s->left == 0) return false;
    InStream* data = s->data;
    if (data->next == data->end && !data->refill(data)) return false;
    int64_t have = data->end - data->next;
    int64_t n = have < s->left ? have : s->left;
    in->next = data->next;
    in->end = data->next + n;
    data->next += n;
    s->left -= n;
    checksum_add(&s->sum, in->next, static_cast<size_t>(n));
    return true;
  }

  void init(InStream* from, int64_t size) {
    in = InStream{nullptr, nullptr, refill, this, nullptr};
    data = from;
    left = size;
    checksum_start(&sum);
  }
  // Reads what the decoder left, so that the checksum covers every byte.
  void read_rest() {
    in.next = in.end;
    while (refill(&in)) in.next = in.end;
  }
};

// What checking a member needs beyond the decoder, made once for each thread
// and used for every member it checks: no allocation per member.
struct CheckState {
  StoredBytes stored;
  ChecksumOutStream sink;
};

CheckState& thread_state() {
  thread_local std::unique_ptr<CheckState> state;
  if (state == nullptr) state = std::make_unique<CheckState>();
  return *state;
}

}  // namespace

MemberCheck check_member(const MemberFields& member, InStream* data, OutStream* content) {
  CheckState& state = thread_state();
  StoredBytes* stored = &state.stored;
  stored->init(data, member.stored_size);
  ChecksumOutStream* sink = &state.sink;
  checksum_out_init(sink, content);
  // Progress marks go nowhere.
  const Console console = silent_console();
  DecodeResult result = decode_done();
  // nullptr for a stored member and for a method without a decoder.
  const MethodInfo* method =
      member.is_stored() ? nullptr : decodable_method(member.method_number());
  uint64_t decoded = 0;
  if (member.is_stored()) {
    // Its content is its stored bytes, summed already: no second sum.
    decoded = stream_copy(&stored->in, content);
  } else if (method != nullptr) {
    result = method->core(&console, &stored->in, member.stored_size, &sink->out);
    checksum_out_finish(sink);
    decoded = sink->state.count;
  }
  stored->read_rest();
  int16_t status = result.status;

  MemberCheck check;
  check.decoded_size = decoded;
  check.stored_read = stored->sum.count;
  std::string decoder_reason = decode_reason(result);
  if (stored->sum.count < static_cast<uint64_t>(member.stored_size)) {
    check.reason = "its data are cut short (" + std::to_string(stored->sum.count) + " of " +
                   std::to_string(member.stored_size) + " bytes)";
  } else if (!stored_bytes_verify(member, stored->sum.sum)) {
    check.reason = "the stored checksum does not match";
  } else if (member.is_stored()) {
    check.ok = true;
  } else if (method == nullptr) {
    check.reason = "unknown method " + std::to_string(member.method_number());
  } else if (status == kDecodeRunEnds) {
    check.reason = "damaged stream: " + decoder_reason;
  } else if (!content_verifies(member, sink->state.sum, status)) {
    check.reason = member.check_content != 0 ? "the content checksum does not match"
                                             : "damaged stream: " + decoder_reason;
  } else {
    check.ok = true;
  }
  return check;
}
