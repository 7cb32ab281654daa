/*
 * Collects real files into one byte buffer per kind, to be used as codec input. A file named by an
 * environment variable takes the place of the search; otherwise a directory tree is walked,
 * filtered and sorted, and the files are joined until the limit is reached. Each result is a
 * function-local static, so the limit of the first call holds for the whole run and later ones are
 * ignored.
 */
#include "real_payloads.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Appends the file's bytes, no more than `limit` in all.
void append_file(const fs::path& path, size_t limit, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The subtraction is unsigned, so `out` must not already exceed `limit`; gather checks this
  // before each listed file.
  size_t take = std::min(bytes.size(), limit - out->size());
  out->insert(out->end(), bytes.begin(), bytes.begin() + static_cast<long>(take));
}

bool starts_with(const fs::path& path, const char* magic, size_t size) {
  // Room for 8 bytes, so `size` must not be larger.
  char head[8] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size) && memcmp(head, magic, size) == 0;
}

// Regular files under `root` that `wanted` accepts, sorted by path.
template <class Wanted>
std::vector<fs::path> files_under(const fs::path& root, Wanted wanted) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  // A failed increment ends the walk and keeps what was found so far. An error from
  // is_regular_file does not, since increment overwrites it before the condition is tested.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file(error) && wanted(it->path())) found.push_back(it->path());
  // Directory order is unspecified; sorting gives the same payload for the same files.
  std::sort(found.begin(), found.end());
  return found;
}

// The file named by the environment variable, else the files listed.
Payload gather(const char* variable, size_t limit, const std::vector<fs::path>& files) {
  Payload p;
  if (const char* named = getenv(variable)) {
    append_file(named, limit, &p.bytes);
    p.source = named;
    return p;
  }
  size_t taken = 0;
  for (const fs::path& path : files) {
    // With a limit of 10 and three files of 6 bytes, this takes 6, then 4, then stops, and the
    // source reads "2 files".
    if (p.bytes.size() >= limit) break;
    append_file(path, limit, &p.bytes);
    ++taken;
  }
  p.source = std::to_string(taken) + " files";
  return p;
}

}  // namespace

const Payload& header_text(size_t limit) {
  static const Payload text = [limit] {
    // Checked here as well so that the tree is not walked for a list gather would ignore.
    const bool named = getenv("TOVRA_BENCH_TEXT") != nullptr;
    return gather("TOVRA_BENCH_TEXT", limit,
                  named ? std::vector<fs::path>()
                        : files_under("/usr/include",
                                      [](const fs::path& p) { return p.extension() == ".h"; }));
  }();
  return text;
}

const Payload& build_binaries(size_t limit) {
  static const Payload binaries = [limit] {
    const bool named = getenv("TOVRA_BENCH_BINARY") != nullptr;
    return gather(
        "TOVRA_BENCH_BINARY", limit,
        named ? std::vector<fs::path>() : files_under(TOVRA_BENCH_BUILD_DIR, [](const fs::path& p) {
          // The literal is split because E is a hex digit and would otherwise be read as part of
          // the \x7f escape.
          return starts_with(p,
                             "\x7f"
                             "ELF",
                             4) ||
                 starts_with(p, "!<arch>\n", 8);
        }));
  }();
  return binaries;
}
