#include "real_payloads.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

std::map<const Bytes*, std::string>& sources() {
  static std::map<const Bytes*, std::string> names;
  return names;
}

// Appends the file's bytes, no more than `limit` in all.
void append_file(const fs::path& path, size_t limit, Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t take = std::min(bytes.size(), limit - out->size());
  out->insert(out->end(), bytes.begin(), bytes.begin() + static_cast<long>(take));
}

bool starts_with(const fs::path& path, const char* magic) {
  char head[8] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, static_cast<std::streamsize>(strlen(magic)));
  return in.gcount() == static_cast<std::streamsize>(strlen(magic)) &&
         memcmp(head, magic, strlen(magic)) == 0;
}

// Regular files under `root` that `wanted` accepts, sorted by path.
template <class Wanted>
std::vector<fs::path> files_under(const fs::path& root, Wanted wanted) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && wanted(it->path())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The file named by the environment variable, else the files `find` lists.
template <class Find>
Bytes gather(const char* variable, size_t limit, Find find, std::string* source) {
  Bytes out;
  if (const char* named = getenv(variable)) {
    append_file(named, limit, &out);
    *source = named;
    return out;
  }
  size_t files = 0;
  for (const fs::path& path : find()) {
    if (out.size() >= limit) break;
    append_file(path, limit, &out);
    ++files;
  }
  *source = std::to_string(files) + " files";
  return out;
}

}  // namespace

const Bytes& header_text(size_t limit) {
  static const Bytes text = [limit] {
    std::string source;
    Bytes b = gather(
        "TOVRA_BENCH_TEXT", limit,
        [] {
          return files_under("/usr/include",
                             [](const fs::path& p) { return p.extension() == ".h"; });
        },
        &source);
    return b;
  }();
  return text;
}

const Bytes& build_binaries(size_t limit) {
  static std::string source;
  static const Bytes binaries = [limit] {
    return gather(
        "TOVRA_BENCH_BINARY", limit,
        [] {
          return files_under(TOVRA_BENCH_BUILD_DIR, [](const fs::path& p) {
            return starts_with(p, "\x7f" "ELF") || starts_with(p, "!<arch>\n");
          });
        },
        &source);
  }();
  return binaries;
}
