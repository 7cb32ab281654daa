#include "tovra/read/member_check.h"

#include <memory>

#include "archive/checksum.h"
#include "archive/reader.h"
#include "methods/method_table.h"
#include "tovra/shared/decode_words.h"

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

}  // namespace

MemberCheck check_member(const MemberFields& member, InStream* data, OutStream* content) {
  auto stored = std::make_unique<StoredBytes>();
  stored->init(data, member.stored_size);
  auto sink = std::make_unique<ChecksumOutStream>();
  checksum_out_init(sink.get(), content);
  // Progress marks go nowhere.
  const Console console = silent_console();
  DecodeResult result = decode_done();
  const MethodInfo* method = member.is_stored() ? nullptr : find_method(member.method_number());
  bool decodable = method != nullptr && method->core != nullptr;
  if (member.is_stored())
    stream_copy(&stored->in, &sink->out);  // its bytes are its content
  else if (decodable)
    result = method->core(&console, &stored->in, member.stored_size, &sink->out);
  checksum_out_finish(sink.get());
  stored->read_rest();
  int16_t status = result.status;

  MemberCheck check;
  check.decoded_size = sink->state.count;
  check.stored_read = stored->sum.count;
  std::string decoder_reason = decode_reason(result);
  if (stored->sum.count < static_cast<uint64_t>(member.stored_size)) {
    check.reason = "its data are cut short (" + std::to_string(stored->sum.count) + " of " +
                   std::to_string(member.stored_size) + " bytes)";
  } else if (!stored_bytes_verify(member, stored->sum.sum)) {
    check.reason = "the stored checksum does not match";
  } else if (member.is_stored()) {
    check.ok = true;
  } else if (!decodable) {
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
