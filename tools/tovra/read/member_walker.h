// The members of an archive as the CLI's commands walk them: their names in
// every form, where their data lie, and the damage that ends a walk.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/reader.h"
#include "tovra/read/input.h"

struct MemberEntry {
  int64_t index = 0;
  MemberFields fields{};
  std::string stored_name;        // the name field's bytes, up to its NUL
  std::string dos_name;           // the name the program writes it under
  bool program_extracts = false;  // the program takes only names matching *.*
  int64_t data_offset = 0;        // where its data begin in the file (plain bodies)
};

class MemberWalker {
 public:
  // `body`: where the body is read from (see LibraryStream).
  explicit MemberWalker(const ArchiveInput& input, InStream* body = nullptr);
  // The next member; false at the end of the library, or at a damaged record
  // (damage() then says what).
  bool next(MemberEntry* entry);
  // The current member's data, until the next call of next().
  InStream* data() { return &data_.in; }
  // Members can be read from the file by several threads at once (a plain
  // body); a solid body is read only through data().
  bool random_access() const { return !input_.solid(); }
  const std::string& damage() const { return damage_; }
  // Ends the walk; false when a solid body did not decode, with the reason.
  bool finish(std::string* reason) { return library_.finish(reason); }

 private:
  const ArchiveInput& input_;
  LibraryStream library_;
  MemberDataStream data_{};
  bool in_member_ = false;
  int64_t index_ = 0;
  std::string damage_;
};
