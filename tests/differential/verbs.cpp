/*
 * Runs the same generated cases twice over time: one verb writes down what the programs did, the
 * other makes the cases again and compares. Each verb builds a harness first, then runs its cases,
 * which also deletes the harness's scratch directory, so a harness serves one run. Recording takes
 * seed and counts from the options, checking takes them from the recording, as other cases could
 * not be compared.
 */
#include "verbs.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>

#include "compare.h"
#include "pack_case.h"
#include "runner.h"
#include "support/archive_layout.h"
#include "tree.h"

namespace {

// The path must exist, since realpath resolves it on disk, links included; on failure `out` keeps
// its old value.
bool absolute(const std::string& path, std::string* out) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return false;
  *out = resolved;
  return true;
}

// The harness for `o`, its scratch directory made; false after a message.
bool set_up(const Options& o, uint64_t seed, Harness* h) {
  if (!absolute(o.program, &h->program) || !absolute(o.cli, &h->cli)) {
    fprintf(stderr, "tovra_differential: cannot find %s or %s\n", o.program.c_str(), o.cli.c_str());
    return false;
  }
  bool ok = false;
  std::string program = read_file(h->program, &ok);
  if (!ok) {
    fprintf(stderr, "tovra_differential: cannot read %s\n", h->program.c_str());
    return false;
  }
  Bytes front = build_sfx(Bytes(program.begin(), program.end()), {});
  h->program_front.assign(front.begin(), front.end());
  h->seed = seed;
  h->deadline_seconds = o.deadline;
  std::string base = o.scratch;
  if (base.empty()) base = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/tovra-differential-XXXXXX";
  // mkdtemp writes the name it chose over the X's in `pattern`, which is the scratch path from
  // here on. It is the last step that can fail, so a failed set-up leaves no directory behind.
  if (mkdtemp(&pattern[0]) == nullptr) {
    fprintf(stderr, "tovra_differential: cannot make a directory in %s\n", base.c_str());
    return false;
  }
  h->scratch = pattern;
  // The modes of the files the programs make do not depend on the caller's umask.
  umask(022);
  return true;
}

// Numbers each kind from 0, sfx cases first: 2 and 1 with an empty `only` give S0, S1, P0.
std::vector<CaseRef> case_list(const Options& o, int sfx, int pack) {
  std::vector<CaseRef> cases;
  if (o.only != "pack")
    for (int i = 0; i < sfx; ++i) cases.push_back({'S', i});
  if (o.only != "sfx")
    for (int i = 0; i < pack; ++i) cases.push_back({'P', i});
  return cases;
}

// The nanosecond part may be negative and still adds up: from 1.9 s to 3.1 s is 2 - 0.8 = 1.2. The
// monotonic clock keeps a change of the system time out of it.
double seconds_since(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

bool run(const Options& o, const Harness& h, const std::vector<CaseRef>& cases,
         std::vector<CaseRecord>* records) {
  std::string error;
  bool ok = run_cases(h, cases, o.jobs, records, &error);
  // Before the result is looked at, so that a failed run leaves no scratch directory either.
  remove_tree(h.scratch);
  if (!ok) fprintf(stderr, "tovra_differential: %s\n", error.c_str());
  return ok;
}

}  // namespace

int record_verb(const Options& o) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  Harness h;
  if (!set_up(o, o.seed, &h)) return 2;
  RunCounts counts;
  counts.seed = o.seed;
  // A kind left out is recorded as 0 cases, so a check of this recording does not run it.
  counts.sfx = o.only == "pack" ? 0 : o.sfx_cases;
  int all_pack = pack_case_count();
  // Any negative count means all, and a larger one is cut: of 40 cases, -1 and 100 give 40, and 7
  // gives 7.
  counts.pack = o.only == "sfx"                               ? 0
                : o.pack_cases < 0 || o.pack_cases > all_pack ? all_pack
                                                              : o.pack_cases;
  std::vector<CaseRecord> records;
  if (!run(o, h, case_list(o, counts.sfx, counts.pack), &records)) return 2;
  std::string error;
  if (!write_recording(o.out, counts, records, &error)) {
    fprintf(stderr, "tovra_differential: %s\n", error.c_str());
    return 2;
  }
  printf("record: %d sfx and %d pack cases, seed %llu, written to %s in %.1f s\n", counts.sfx,
         counts.pack, static_cast<unsigned long long>(counts.seed), o.out.c_str(),
         seconds_since(start));
  return 0;
}

int check_verb(const Options& o) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  RunCounts counts;
  std::vector<CaseRecord> recorded;
  std::string error;
  bool read = false;
  try {
    read = read_recording(o.recording, &counts, &recorded, &error);
  } catch (const std::exception&) {
    // `read` is still false here, so a throw ends in the same message and status as an ordinary
    // failure.
    error = o.recording + ": a malformed number";
  }
  if (!read) {
    fprintf(stderr, "tovra_differential: %s\n", error.c_str());
    return 2;
  }
  Harness h;
  if (!set_up(o, counts.seed, &h)) return 2;
  std::vector<CaseRecord> now;
  if (!run(o, h, case_list(o, counts.sfx, counts.pack), &now)) return 2;
  std::vector<Difference> differences = compare_runs(recorded, now);
  size_t drift = 0, missing = 0;
  for (const Difference& d : differences) {
    printf("%s\n", difference_line(d).c_str());
    // Each comparison adds 0 or 1; what is neither drift nor missing is printed as behaviour, so 5
    // differences with 1 and 1 leave 3.
    drift += d.kind == Difference::kDrift;
    missing += d.kind == Difference::kMissing;
  }
  if (!o.report.empty()) {
    std::ofstream report(o.report, std::ios::binary | std::ios::trunc);
    report << report_text(differences);
  }
  printf(
      "check: %zu cases compared, %zu differ (%zu in behaviour, %zu generator drift, %zu not "
      "recorded), seed %llu, %.1f s\n",
      now.size(), differences.size(), differences.size() - drift - missing, drift, missing,
      static_cast<unsigned long long>(counts.seed), seconds_since(start));
  // Drift and missing cases fail the check too, not only changed behaviour.
  return differences.empty() ? 0 : 1;
}
