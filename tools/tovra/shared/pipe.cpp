/*
 * Passes bytes between two threads through a ring of four 64 KiB blocks. The writer fills its
 * block without the lock and drain() hands it over; refill() gives back the reader's last block
 * and takes the next. The lock guards the queue's counters, and one condition variable wakes
 * either side.
 */
#include "tovra/shared/pipe.h"

BytePipe::BytePipe() {
  for (std::vector<uint8_t>& block : blocks_) block.resize(kBlock);
  writer_.next = blocks_[0].data();
  writer_.end = blocks_[0].data() + kBlock;
  writer_.drain = drain;
  writer_.context = this;
  reader_.next = nullptr;
  reader_.end = nullptr;
  reader_.refill = refill;
  reader_.context = this;
  reader_.seek = nullptr;
}

// Blocks in the queue run from head_ for count_ blocks; the writer fills the
// one after them, the reader holds the one before head_ while reading_.
void BytePipe::hand_over(size_t filled) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!reader_closed_ && filled > 0) {
    filled_[writing_] = filled;
    ++count_;
    changed_.notify_all();
  }
  // The block being read still counts: with head_ 1, two queued and block 0 being read, 2 + 1 < 4
  // lets the writer have block 3; with three queued it waits.
  changed_.wait(lock, [this] { return reader_closed_ || count_ + (reading_ ? 1 : 0) < kBlocks; });
  writing_ = (head_ + count_) % kBlocks;
  if (reader_closed_) writing_ = (head_ + kBlocks - 1) % kBlocks;  // any block: it is dropped
}

void BytePipe::drain(OutStream* out) {
  BytePipe* pipe = static_cast<BytePipe*>(out->context);
  size_t filled = static_cast<size_t>(out->next - pipe->blocks_[pipe->writing_].data());
  pipe->hand_over(filled);
  uint8_t* block = pipe->blocks_[pipe->writing_].data();
  out->next = block;
  out->end = block + kBlock;
}

bool BytePipe::refill(InStream* in) {
  BytePipe* pipe = static_cast<BytePipe*>(in->context);
  std::unique_lock<std::mutex> lock(pipe->mutex_);
  // Asking for more gives up the block held so far, which may let a waiting writer go on.
  pipe->reading_ = false;
  pipe->changed_.notify_all();
  pipe->changed_.wait(lock, [pipe] { return pipe->count_ > 0 || pipe->writer_closed_; });
  if (pipe->count_ == 0) {
    in->next = in->end;
    return false;
  }
  size_t at = pipe->head_;
  pipe->head_ = (pipe->head_ + 1) % kBlocks;
  --pipe->count_;
  pipe->reading_ = true;
  in->next = pipe->blocks_[at].data();
  in->end = in->next + pipe->filled_[at];
  return true;
}

void BytePipe::close_writer() {
  size_t filled = static_cast<size_t>(writer_.next - blocks_[writing_].data());
  std::lock_guard<std::mutex> lock(mutex_);
  // No wait is needed: the writer's block already has its place right after the queue.
  if (!reader_closed_ && filled > 0) {
    filled_[writing_] = filled;
    ++count_;
  }
  writer_closed_ = true;
  changed_.notify_all();
}

void BytePipe::close_reader() {
  std::lock_guard<std::mutex> lock(mutex_);
  reader_closed_ = true;
  reading_ = false;
  count_ = 0;
  changed_.notify_all();
}
