// Comparing the runs of a check with the recorded ones, case by case: a case
// whose generated input hashes otherwise than recorded is generator drift
// (its behaviour is not compared); otherwise each field is compared by hash.
#pragma once

#include <string>
#include <vector>

#include "recording.h"

struct Difference {
  enum Kind { kBehaviour, kDrift, kMissing } kind = kBehaviour;
  std::string id;
  std::string description;
  std::vector<std::string> fields;  // the names of the differing fields (kBehaviour)
  CaseRecord recorded;
  CaseRecord now;
};

// `now` in the order of the cases run; a case missing from `recorded` is kMissing.
std::vector<Difference> compare_runs(const std::vector<CaseRecord>& recorded,
                                     const std::vector<CaseRecord>& now);

// "S00042 stdout, final directory differ: DESCRIPTION"
std::string difference_line(const Difference& d);
// Both sides of every difference, the console texts escaped, the listings line by line.
std::string report_text(const std::vector<Difference>& differences);
