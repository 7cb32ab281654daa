// The member walk over a hostile library stream, every method's decoder
// behind it: records, names, sizes, member data, checksums, the verdicts, and
// the files that extraction writes.
//
// The walk goes through the CLI's reader, not the program's: when a decoder
// says the run ends (a cut method-0 stream, a window out of memory), the
// program ends the process, as it must, and no fuzzer survives that. The
// CLI walks the same records with the same archive reader, runs the same
// decoder cores in memory, and turns what they say into a member's verdict.
//
// The input is the library. It is walked as the body of a plain archive and
// again as a solid one (the same library coded with method 1), by `tovra
// test` and by `tovra extract`: both bodies must give the same verdicts and
// the same files, and extraction must leave none of its temporaries behind.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "archive/format.h"
#include "fuzz_support.h"
#include "methods/method_table.h"
#include "methods/rle/encoder.h"
#include "support/archive_layout.h"
#include "tovra/read/commands.h"

const char kFuzzTarget[] = "member_walk";

namespace {

std::string scratch;  // a directory of this process; the inputs use absolute paths in it
FILE* discard;

void remove_scratch() { rmdir(scratch.c_str()); }

void set_up() {
  scratch = make_scratch("tovra-fuzz-walk");
  discard = open_discard();
  atexit(remove_scratch);
}

// Every entry of `dir` with its content; the directory itself is left.
std::map<std::string, std::string> take_entries(const std::string& dir) {
  std::map<std::string, std::string> entries;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return entries;
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    std::string content;
    if (FILE* f = fopen(path.c_str(), "rb")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
      fclose(f);
    }
    entries[name] = content;
    if (remove(path.c_str()) != 0) abort();
  }
  closedir(d);
  return entries;
}

struct Outcome {
  int test;
  int extract;
  std::map<std::string, std::string> files;
};

Outcome walk(const ArchiveLayout& layout) {
  const std::string archive = scratch + "/archive";
  const std::string out = scratch + "/out";
  Bytes bytes = build_archive(layout);
  FILE* file = fopen(archive.c_str(), "wb");
  if (file == nullptr) abort();
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);

  Outcome outcome;
  TestOptions test;
  test.file = archive;
  test.quiet = true;
  test.jobs = 1;
  outcome.test = run_test(test, discard);
  ExtractOptions extract;
  extract.file = archive;
  extract.directory = out;
  extract.overwrite = Overwrite::kAlways;
  extract.quiet = true;
  extract.jobs = 1;
  outcome.extract = run_extract(extract, discard);
  outcome.files = take_entries(out);
  rmdir(out.c_str());
  remove(archive.c_str());
  // Nothing but the archive and the target directory was ever made here.
  if (!take_entries(scratch).empty()) abort();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (scratch.empty()) set_up();
  ArchiveLayout plain;
  plain.body.assign(data, data + size);
  ArchiveLayout solid;
  solid.flags = kFlagSolid;
  solid.solid_method = kMethodZeroEscapeRle;
  encode_zero_escape_rle(plain.body, &solid.body);

  Outcome a = walk(plain);
  Outcome b = walk(solid);
  // The archives are sound around the library: never "not an archive" nor a usage error.
  for (int code : {a.test, a.extract, b.test, b.extract})
    if (code != 0 && code != 1) abort();
  if (a.test != b.test || a.extract != b.extract || a.files != b.files) abort();
  for (const auto& [name, content] : a.files)
    if (name.rfind(".tovra-", 0) == 0) abort();  // a temporary left behind
  return 0;
}
