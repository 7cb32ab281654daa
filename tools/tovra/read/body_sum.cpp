#include "tovra/read/body_sum.h"

#include <algorithm>

#include "archive/checksum.h"

namespace {

constexpr size_t kBlock = kRangeStreamBuffer;

// The checksum's position counter before the byte at `offset` of the body.
uint16_t counter_at(int64_t offset) { return static_cast<uint16_t>(offset % kChecksumPositions); }

}  // namespace

SummedMember::SummedMember(BodySum* body, const ArchiveInput& input, int64_t begin, int64_t end)
    : body_(body), counter_(counter_at(begin - input.extent.body_begin)) {
  range_in_init(&range_, &input.source, begin, end);
  in_.refill = refill;
  in_.context = this;
}

bool SummedMember::refill(InStream* in) {
  SummedMember* m = static_cast<SummedMember*>(in->context);
  InStream* range = &m->range_.in;
  if (!range->refill(range)) return false;
  in->next = range->next;
  in->end = range->end;
  range->next = range->end;
  m->sum_ =
      checksum_bytes(m->sum_, in->next, static_cast<size_t>(in->end - in->next), &m->counter_);
  return true;
}

void SummedMember::finish() {
  in_.next = in_.end;
  while (refill(&in_)) in_.next = in_.end;
  body_->parts_.fetch_add(sum_);
}

BodySum::BodySum(const ArchiveInput& input)
    : source_(input.source),
      begin_(input.extent.body_begin),
      end_(input.extent.body_end),
      next_(begin_),
      block_(begin_),
      summed_(begin_),
      expected_(input.fields.body_checksum),
      buffer_(new uint8_t[kBlock]) {
  in_.next = buffer_.get();
  in_.end = buffer_.get();
  in_.refill = refill;
  in_.context = this;
  in_.seek = seek;
}

void BodySum::add(const uint8_t* data, size_t size) {
  uint16_t counter = counter_at(summed_ - begin_);
  own_ = checksum_bytes(own_, data, size, &counter);
  summed_ += static_cast<int64_t>(size);
}

void BodySum::sum_to(int64_t at) {
  at = std::min(at, end_);
  int64_t block_end = block_ + (in_.end - buffer_.get());
  if (summed_ < at && summed_ >= block_ && summed_ < block_end) {
    int64_t n = std::min(at, block_end) - summed_;
    add(buffer_.get() + (summed_ - block_), static_cast<size_t>(n));
  }
  if (summed_ >= at) return;
  // Bytes nobody reads otherwise: read for the sum alone, through the block.
  in_.next = in_.end = buffer_.get();
  block_ = next_;
  while (summed_ < at) {
    size_t want = static_cast<size_t>(std::min<int64_t>(at - summed_, kBlock));
    size_t n = source_read(&source_, summed_, buffer_.get(), want);
    if (n == 0) {
      summed_ = at;  // the file ended early: the sum goes without what is not there
      break;
    }
    add(buffer_.get(), n);
  }
}

bool BodySum::refill(InStream* in) {
  BodySum* b = static_cast<BodySum*>(in->context);
  b->sum_to(b->next_);  // the block was used up
  size_t want = static_cast<size_t>(std::min<int64_t>(b->end_ - b->next_, kBlock));
  size_t n = source_read(&b->source_, b->next_, b->buffer_.get(), want);
  b->block_ = b->next_;
  b->next_ += static_cast<int64_t>(n);
  in->next = b->buffer_.get();
  in->end = b->buffer_.get() + n;
  return n > 0;
}

bool BodySum::seek(InStream* in, int64_t count) {
  BodySum* b = static_cast<BodySum*>(in->context);
  int64_t to = count < b->end_ - b->next_ ? b->next_ + count : b->end_;
  b->sum_to(to);
  b->next_ = to;
  in->next = in->end = b->buffer_.get();
  b->block_ = to;
  return true;
}

bool BodySum::claim(int64_t begin, int64_t end) {
  sum_to(begin);
  if (summed_ != begin) return false;  // not where the walk stands: the walk sums it
  summed_ = std::max(begin, std::min(end, end_));
  return true;
}

void BodySum::finish() { sum_to(end_); }
