// `tovra test` and `tovra list --json --test` on arbitrary bytes, run in
// process on one private temporary file that each input overwrites.
//
// Whatever the bytes, both end with exit code 0, 1 or 2; they agree on whether
// the file is an archive and on whether its members pass; the JSON is one
// document that lists as many members as it counts; and neither leaves a file
// behind. The temporary lies in a directory of this process, named as TMPDIR
// for the commands too, so that anything they made there would be seen (and
// parallel fuzzing jobs do not see each other's files).
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "fuzz_support.h"
#include "tovra/read/commands.h"

const char kFuzzTarget[] = "cli_test";

namespace {

std::string directory;
std::string input_path;
int input_fd = -1;
FILE* discard;

void remove_scratch() {
  unlink(input_path.c_str());
  rmdir(directory.c_str());
}

void set_up() {
  directory = make_scratch("tovra-fuzz-cli");
  setenv("TMPDIR", directory.c_str(), 1);
  std::string file = directory + "/input-XXXXXX";
  std::vector<char> file_name(file.begin(), file.end());
  file_name.push_back('\0');
  input_fd = mkstemp(file_name.data());
  require(input_fd >= 0, "cannot make the input file");
  input_path = file_name.data();
  discard = open_discard();
  atexit(remove_scratch);
}

void write_input(const uint8_t* data, size_t size) {
  require(ftruncate(input_fd, 0) == 0 && lseek(input_fd, 0, SEEK_SET) == 0,
          "cannot empty the input file");
  require(write_all(input_fd, data, size), "cannot write the input file");
}

// The names in the scratch directory other than the input file.
std::vector<std::string> strangers() {
  std::vector<std::string> found;
  DIR* d = opendir(directory.c_str());
  require(d != nullptr, "cannot read the scratch directory");
  const std::string own = input_path.substr(directory.size() + 1);
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != own) found.push_back(name);
  }
  closedir(d);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (input_fd < 0) set_up();
  write_input(data, size);

  TestOptions test;
  test.file = input_path;
  test.quiet = true;
  test.jobs = 1;
  const int tested = run_test(test, discard);
  require(tested == 0 || tested == 1 || tested == 2, "test: exit code");
  require(strangers().empty(), "test left a file behind");

  ListOptions list;
  list.file = input_path;
  list.json = true;
  list.test = true;
  list.jobs = 1;
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  require(out != nullptr, "cannot open a memory stream");
  const int listed = run_list(list, out);
  fclose(out);
  std::string json_text(text, length);
  free(text);
  require(listed == 0 || listed == 1 || listed == 2, "list: exit code");
  require(strangers().empty(), "list left a file behind");

  require((tested == 2) == (listed == 2), "test and list disagree on the archive");
  if (listed == 2) {
    require(json_text.empty(), "list printed for a file that is no archive");
    return 0;
  }
  nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, false);
  require(!doc.is_discarded() && doc.is_object(), "list printed no JSON document");
  const nlohmann::json& members = doc.at("members");
  require(members.is_array() && doc.at("member_count") == members.size(),
          "member count differs from the members listed");
  for (const nlohmann::json& member : members)
    require(member.contains("test"), "a member listed without its verdict");
  // test fails when there is nothing to test or anything fails; list --test
  // only for a failure.
  require((tested == 1) == (members.empty() || listed == 1), "test and list disagree on a verdict");
  return 0;
}
