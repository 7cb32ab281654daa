// One member read, decoded and judged by the one rule of the archive reader,
// with every checksum computed as the bytes pass: what `test`, `list --test`
// and `extract` make of each member.
#pragma once

#include <stdint.h>

#include <string>

#include "archive/format.h"
#include "common/stream.h"

struct MemberCheck {
  bool ok = false;
  std::string reason;         // why it failed: "the stored checksum does not match", ...
  uint64_t decoded_size = 0;  // bytes of content produced
  uint64_t stored_read = 0;   // bytes of its stored data there were to read
};

// Reads the member's `stored_size` bytes from `data`, decodes them (a stored
// member's bytes are its content) into `content` (nullptr: nowhere), and
// judges the member: data cut short, then the stored checksum, then an
// unknown method, then the content checksum or, without it, the decoder's
// result. What went wrong in the decoder never reaches the output; its words
// become the reason.
MemberCheck check_member(const MemberFields& member, InStream* data, OutStream* content);
