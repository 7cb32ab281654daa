// The self-extracting cases: each is drawn from (seed, case index) alone and
// holds what is put after the program (the archive, damaged or not), the
// entries that stand in the work directory before the run, and the keys on
// standard input. The program's bytes are not part of a case.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "support/archive_layout.h"
#include "text_util.h"
#include "tree.h"

struct SfxCase {
  std::string description;
  Bytes archive;                // everything after the program (and its padding)
  std::vector<Entry> existing;  // paths under the case's root: work/..., outside/...
  std::string keys;             // standard input, then closed
  bool in_work = false;         // the self-extracting file lies in the work directory
  std::string sfx_name = "test.sfx";
  // Everything above as one text, for the case's input hash.
  std::string input_text() const;
};

SfxCase make_sfx_case(uint64_t seed, int index);

// A member and what it was drawn as.
struct DrawnMember {
  MemberRecord record;
  std::string tag;  // method and faults, short
};

// A member name of one of the kinds the program meets; `earlier` are the
// names drawn before in the same archive.
std::string draw_member_name(Rng* rng, const std::vector<std::string>& earlier);
// A member with the given name: content, method and faults drawn.
DrawnMember draw_member(Rng* rng, const std::string& name, size_t largest);
// `content` in the stream of `method` (-2 wrappers and methods 0 to 6);
// `tag` says how. Used for solid bodies too.
Bytes encode_stream(Rng* rng, int16_t method, const Bytes& content, std::string* tag,
                    Bytes* decoded);
