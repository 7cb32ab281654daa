// The `tovra pack` cases: a fixed table of situations (options, names,
// trees, refusals, usage errors), each played in a few variants whose files
// are drawn from (seed, case index). Paths are relative to the case's root,
// where pack runs; the inputs lie under in/.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "text_util.h"
#include "tree.h"

struct PackCase {
  std::string description;
  std::vector<Entry> tree;        // laid out under the root before the run
  std::vector<std::string> args;  // after "pack"
  std::string output;             // the OUTPUT argument; "-" standard output, "" none given
  std::string stub;               // the --stub argument, if any
  std::string input_text() const;
};

// The number of pack cases (the table's rows times their variants).
int pack_case_count();
PackCase make_pack_case(uint64_t seed, int index);

// Building a case's files and arguments.
struct PackDraft {
  PackCase* c;
  Rng* rng;
  int variant;
  // A file under in/ (created with its directories); returns "in/NAME".
  std::string file(const std::string& name, const std::string& content, unsigned mode = 0644);
  std::string file(const std::string& name);  // drawn content, small or large
  std::string dir(const std::string& name);
  std::string link(const std::string& name, const std::string& target);
  // Arguments: the options, then OUTPUT, then the inputs.
  void args(const std::vector<std::string>& options, const std::string& output,
            const std::vector<std::string>& inputs);
  // A few ordinary files, returned as arguments.
  std::vector<std::string> some_files(size_t lo, size_t hi);
};
