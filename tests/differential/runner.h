// Runs a list of cases, in this process or spread over worker processes.
// Workers are processes, not threads: a child started while another thread
// holds the pipes of its own child would inherit them and keep them open.
#pragma once

#include <string>
#include <vector>

#include "harness.h"
#include "recording.h"

struct CaseRef {
  char kind;  // 'S' or 'P'
  int index;
};

// The cases' records in the order of `cases`. False, with `error` set, when a
// worker failed.
bool run_cases(const Harness& h, const std::vector<CaseRef>& cases, int jobs,
               std::vector<CaseRecord>* records, std::string* error);
