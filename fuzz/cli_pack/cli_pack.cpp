// `tovra pack` over a tree that the input describes (files with their names
// and sizes, directories, symbolic links, FIFOs) and with the options it
// picks, run in process through the CLI's own command line; then `tovra
// test`, `list --json` and `extract` on what it wrote.
//
// Whatever the tree, pack ends with 0 or 1 and leaves the tree as it was and
// no temporary behind. With 1 it wrote nothing. With 0 the file passes `test`,
// lists one member for each file the tree holds for pack (as a plain model of
// the walk finds them: files named, files met with -r, links followed with
// -L, each file under one name once), with the comment given and the body
// asked for, and `extract` gives every file back byte for byte, a file with a
// plain DOS name under that very name. Pack refuses exactly where it must: a
// name it is given that is missing, a directory without -r, a FIFO named, a
// link that leads nowhere with -L, or no file at all; with --dos-names
// nothing else, and without it not a tree of plain, distinct DOS names.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "tovra/read/commands.h"
#include "tovra/shared/names.h"

const char kFuzzTarget[] = "cli_pack";

namespace {

using nlohmann::json;

constexpr size_t kMaxEntries = 12;
constexpr size_t kMaxFileSize = 12288;
constexpr size_t kMaxTotalSize = 32768;
constexpr size_t kMaxNameLength = 24;
constexpr size_t kMaxComment = 64;

// The input, read front to back; zeros once it is used up.
class Steering {
 public:
  Steering(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Little-endian.
  unsigned two_bytes() {
    unsigned low = byte();
    return low | unsigned{byte()} << 8;
  }
  std::string bytes(size_t count) {
    std::string out;
    while (count-- > 0 && at_ < size_) out.push_back(static_cast<char>(data_[at_++]));
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::string scratch, tree, out_dir, extract_dir, temporary_dir, comment_file, archive;
int null_fd = -1;

void set_up() {
  scratch = make_scratch("tovra-fuzz-pack");
  tree = scratch + "/tree";
  out_dir = scratch + "/out";
  extract_dir = scratch + "/extract";
  temporary_dir = scratch + "/tmp";
  comment_file = scratch + "/comment";
  archive = out_dir + "/archive.sfx";
  require(mkdir(temporary_dir.c_str(), 0700) == 0, "cannot make the temporary directory");
  setenv("TMPDIR", temporary_dir.c_str(), 1);
  null_fd = open("/dev/null", O_WRONLY);
  require(null_fd >= 0, "cannot open /dev/null");
  atexit([] { remove_tree(scratch); });
}

// --- The tree. ---

// A name as the input gives it, made a possible file name.
std::string raw_name(Steering* in, size_t index) {
  std::string name;
  for (char c : in->bytes(in->byte() % (kMaxNameLength + 1)))
    if (c != '\0') name.push_back(c == '/' ? '_' : c);
  if (name.empty() || name == "." || name == "..") name = "e" + std::to_string(index) + ".dat";
  return name;
}

// A DOS name of letters and digits, in a case the input picks.
std::string plain_name(Steering* in) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_abcdefghijklmnopqrstuvwxyz";
  const size_t kCount = sizeof kLetters - 1;
  std::string name;
  size_t base = 1 + in->byte() % 8, extension = 1 + in->byte() % 3;
  for (size_t i = 0; i < base; ++i) name.push_back(kLetters[in->byte() % kCount]);
  name.push_back('.');
  for (size_t i = 0; i < extension; ++i) name.push_back(kLetters[in->byte() % kCount]);
  return name;
}

// Names that differ only in the case of ASCII letters are one on DOS.
std::string dos_key(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

bool is_plain_name(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 8 || name.size() - dot - 1 < 1 ||
      name.size() - dot - 1 > 3)
    return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool word =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && i != dot) return false;
  }
  return true;
}

struct Tree {
  std::vector<std::string> top;  // the paths of the entries right in the tree's root
  std::vector<std::string> all;  // every entry made, in order
};

Tree make_tree(Steering* in, size_t* budget) {
  Tree t;
  require(mkdir(tree.c_str(), 0755) == 0, "cannot make the tree");
  std::vector<std::string> directories{tree};
  const size_t count = in->byte() % (kMaxEntries + 1);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t kind = in->byte();
    // A copy: a directory made below is added to `directories`.
    const std::string parent = directories[(kind >> 2 & 0x0f) % directories.size()];
    std::string name = (kind & 0x40) != 0 ? plain_name(in) : raw_name(in, i);
    std::string path = parent + "/" + name;
    bool made = false;
    switch (kind & 3) {
      case 0: {
        size_t size = in->two_bytes() % (kMaxFileSize + 1);
        size = std::min(size, *budget);
        *budget -= size;
        std::string pattern = in->bytes(in->byte() % 17);
        std::string content(size, '\0');
        for (size_t at = 0; !pattern.empty() && at < size; ++at)
          content[at] = pattern[at % pattern.size()];
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, (kind & 0x80) != 0 ? 0755 : 0644);
        if (fd >= 0) {
          require(write_all(fd, reinterpret_cast<const uint8_t*>(content.data()), content.size()) &&
                      close(fd) == 0,
                  "cannot write a file of the tree");
          made = true;
        }
        break;
      }
      case 1:
        made = mkdir(path.c_str(), 0755) == 0;
        if (made) directories.push_back(path);
        break;
      case 2: {
        // To an entry made so far (a directory above it makes a loop), to
        // nowhere, or to itself.
        const uint8_t choice = in->byte();
        const size_t targets = t.all.size() + directories.size() + 2;
        const size_t pick = choice % targets;
        std::string target = pick < t.all.size() ? t.all[pick]
                             : pick < t.all.size() + directories.size()
                                 ? directories[pick - t.all.size()]
                             : pick == targets - 2 ? parent + "/no-such-file"
                                                   : path;
        made = symlink(target.c_str(), path.c_str()) == 0;
        break;
      }
      case 3:
        made = mkfifo(path.c_str(), 0644) == 0;
        break;
    }
    if (!made) continue;
    t.all.push_back(path);
    if (parent == tree) t.top.push_back(path);
  }
  return t;
}

struct Snapshot {
  std::map<std::string, std::string> entries;  // path -> kind and content, or link target
  bool operator==(const Snapshot& o) const { return entries == o.entries; }
};

void snapshot(const std::string& path, Snapshot* s) {
  struct stat info;
  require(lstat(path.c_str(), &info) == 0, "an entry of the tree went missing");
  std::string value;
  if (S_ISLNK(info.st_mode)) {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    require(n >= 0, "cannot read a link of the tree");
    value = "link " + std::string(target, static_cast<size_t>(n));
  } else if (S_ISDIR(info.st_mode)) {
    value = "directory";
    for (const std::string& name : names_in(path)) snapshot(path + "/" + name, s);
  } else if (S_ISREG(info.st_mode)) {
    require(read_file(path, &value), "cannot read a file of the tree");
    value = "file " + std::to_string(info.st_mode & 07777) + " " + value;
  } else {
    value = "other " + std::to_string(info.st_mode);
  }
  s->entries[path] = value;
}

// --- What pack must find in it: a plain model of the walk. ---

struct Expected {
  std::set<std::pair<ino_t, std::string>> files;  // each file under each name it is reached as
  std::map<ino_t, std::string> content;
  bool refused = false;  // a refusal that comes from the walk
};

std::string last_component(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class Model {
 public:
  Model(bool recursive, bool follow) : recursive_(recursive), follow_(follow) {}
  Expected take() { return std::move(expected_); }

  void named(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
      expected_.refused = true;
    } else if (S_ISDIR(info.st_mode)) {
      if (recursive_)
        walk(path, info);
      else
        expected_.refused = true;
    } else if (S_ISREG(info.st_mode)) {
      file(path, info);
    } else {
      expected_.refused = true;
    }
  }

 private:
  void file(const std::string& path, const struct stat& info) {
    expected_.files.insert({info.st_ino, last_component(path)});
    require(read_file(path, &expected_.content[info.st_ino]), "cannot read a file of the tree");
  }

  // A directory met again yields what it yielded before.
  void walk(const std::string& path, const struct stat& info) {
    if (!walked_.insert(info.st_ino).second) return;
    for (const std::string& name : names_in(path)) {
      std::string entry = path + "/" + name;
      struct stat at;
      require(lstat(entry.c_str(), &at) == 0, "an entry of the tree went missing");
      if (S_ISLNK(at.st_mode)) {
        if (!follow_) continue;
        if (stat(entry.c_str(), &at) != 0) {
          expected_.refused = true;
          continue;
        }
      }
      if (S_ISDIR(at.st_mode))
        walk(entry, at);
      else if (S_ISREG(at.st_mode))
        file(entry, at);
    }
  }

  bool recursive_, follow_;
  std::set<ino_t> walked_;
  Expected expected_;
};

// Whether the names of the files are plain DOS names, no two the same where
// case does not count.
bool plain_and_distinct(const Expected& e) {
  std::set<std::string> keys;
  for (const auto& [inode, name] : e.files) {
    if (!is_plain_name(name)) return false;
    if (!keys.insert(dos_key(name)).second) return false;
  }
  return true;
}

// --- The command. ---

struct Options {
  bool recursive = false, follow = false, dos_names = false, cp437 = false, archive_only = false,
       quiet = false, best = false;
  int comment_mode = 0;  // 0 none, 1 --comment, 2 with --comment-raw, 3 --comment-file
  std::string comment;
  const char* method = nullptr;  // nullptr: pack's default
  const char* solid = nullptr;
  const char* jobs = "1";
};

Options read_options(Steering* in) {
  static const char* const kMethods[] = {nullptr, "stored", "sixpack", "rle1", "rle2", "auto"};
  static const char* const kSolid[] = {nullptr, "sixpack", "rle1", "rle2"};
  Options o;
  const uint8_t flags = in->byte(), method = in->byte();
  o.recursive = flags & 1;
  o.follow = flags & 2;
  o.dos_names = flags & 4;
  o.cp437 = flags & 8;
  o.archive_only = flags & 16;
  o.quiet = flags & 32;
  o.comment_mode = flags >> 6;
  o.method = kMethods[(method & 7) % 6];
  o.solid = kSolid[method >> 3 & 3];
  o.jobs = (method & 0x20) != 0 ? "2" : "1";
  o.best = (method & 0x40) != 0;
  if (o.comment_mode != 0) o.comment = in->bytes(in->byte() % (kMaxComment + 1));
  if (o.comment_mode != 3)
    o.comment.erase(std::remove(o.comment.begin(), o.comment.end(), '\0'), o.comment.end());
  return o;
}

std::vector<std::string> command_line(const Options& o, const std::vector<std::string>& inputs) {
  std::vector<std::string> args{"pack", "-j", o.jobs};
  if (o.recursive) args.push_back("-r");
  if (o.follow) args.push_back("-L");
  if (o.dos_names) args.push_back("--dos-names");
  if (o.cp437) args.push_back("--names=cp437");
  if (o.archive_only) args.push_back("--archive-only");
  if (o.quiet) args.push_back("-q");
  if (o.best) args.push_back("--best");
  if (o.method != nullptr) args.push_back(std::string("--method=") + o.method);
  if (o.solid != nullptr) args.push_back(std::string("--solid=") + o.solid);
  if (o.comment_mode == 1 || o.comment_mode == 2) args.push_back("--comment=" + o.comment);
  if (o.comment_mode == 2) args.push_back("--comment-raw");
  if (o.comment_mode == 3) args.push_back("--comment-file=" + comment_file);
  args.push_back("--");
  args.push_back(archive);
  args.insert(args.end(), inputs.begin(), inputs.end());
  return args;
}

// The names changed go to standard output: away with them.
int run_pack(const std::vector<std::string>& args) {
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  require(saved >= 0 && dup2(null_fd, STDOUT_FILENO) >= 0, "cannot redirect standard output");
  int code = run_command_line(add_pack_command, args);
  fflush(stdout);
  require(dup2(saved, STDOUT_FILENO) >= 0 && close(saved) == 0, "cannot restore standard output");
  return code;
}

// --- What was written. ---

void check_archive(const Options& o, const Expected& e) {
  TestOptions test;
  test.file = archive;
  test.quiet = true;
  test.jobs = 1;
  FILE* discard = open_discard();
  require(run_test(test, discard) == 0, "tovra test fails what pack wrote");
  fclose(discard);

  ListOptions list;
  list.file = archive;
  list.json = true;
  list.jobs = 1;
  Captured listing;
  require(run_list(list, listing.stream()) == 0, "tovra list fails what pack wrote");
  json doc = json::parse(listing.take(), nullptr, false);
  require(!doc.is_discarded() && doc.at("member_count") == e.files.size(),
          "pack wrote another number of members than the tree holds for it");
  const json& a = doc.at("archive");
  require(a.at("solid") == (o.solid != nullptr), "pack wrote another body than asked for");
  require(a.at("self_extracting") == !o.archive_only,
          "pack wrote a program in front, or none, unasked");
  std::string comment = a.at("comment_hex");
  if (o.comment_mode == 0) {
    require(comment.empty(), "pack wrote a comment unasked");
  } else if (o.comment_mode == 2) {
    require(comment == hex_bytes(o.comment), "pack did not store the comment byte for byte");
  } else {
    // A comment that does not end in a line end gets one: a line feed, or a
    // carriage return and a line feed.
    std::string given = hex_bytes(o.comment);
    bool ended = o.comment.empty() || o.comment.back() == '\n';
    require(ended ? comment == given : comment == given + "0a" || comment == given + "0d0a",
            "pack stored another comment");
  }
}

void check_extracted(const Expected& e) {
  ExtractOptions extract;
  extract.file = archive;
  extract.directory = extract_dir;
  extract.overwrite = Overwrite::kNever;
  extract.quiet = true;
  extract.jobs = 1;
  FILE* discard = open_discard();
  const int code = run_extract(extract, discard);
  fclose(discard);
  require(code == 0, "tovra extract fails what pack wrote");
  std::multiset<std::string> given, extracted;
  for (const auto& [inode, name] : e.files) given.insert(e.content.at(inode));
  std::vector<std::string> names = names_in(extract_dir);
  for (const std::string& name : names) {
    std::string content;
    require(read_file(extract_dir + "/" + name, &content), "cannot read an extracted file");
    extracted.insert(content);
  }
  require(names.size() == e.files.size() && extracted == given,
          "extract did not give back the files packed");
  std::map<std::string, int> uses;
  for (const auto& [inode, name] : e.files) ++uses[dos_key(name)];
  for (const auto& [inode, name] : e.files) {
    if (!is_plain_name(name) || uses[dos_key(name)] != 1) continue;
    std::string content;
    require(read_file(extract_dir + "/" + name, &content) && content == e.content.at(inode),
            "a file with a plain DOS name came back under another name, or with other bytes");
  }
}

// --best beside a method named that has no searching encoder (only method 0
// has one).
bool without_search(const Options& o) {
  auto searchless = [](const char* m) {
    return m != nullptr && strcmp(m, "sixpack") != 0 && strcmp(m, "auto") != 0;
  };
  return o.best && (searchless(o.method) || searchless(o.solid));
}

int clear_scratch() {
  for (const std::string& name : names_in(scratch))
    if (name != "tmp") remove_tree(scratch + "/" + name);
  return 0;
}

std::vector<std::string> pick_inputs(Steering* in, const Tree& t) {
  const uint8_t how = in->byte();
  switch (how & 3) {
    case 0:
      return {tree};
    case 1:
      if (!t.top.empty()) return t.top;
      return {tree};
    case 2: {
      std::vector<std::string> some;
      const unsigned mask = in->two_bytes();
      for (size_t i = 0; i < t.top.size(); ++i)
        if ((mask >> (i % 16) & 1) != 0) some.push_back(t.top[i]);
      return some.empty() ? std::vector<std::string>{tree} : some;
    }
    default: {
      std::vector<std::string> twice{tree};
      twice.insert(twice.end(), t.top.begin(), t.top.end());
      if (!t.top.empty()) twice.push_back(t.top.front());
      return twice;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (scratch.empty()) set_up();
  Steering in(data, size);
  const Options options = read_options(&in);
  if (options.comment_mode == 3) write_file(comment_file, options.comment);
  size_t budget = kMaxTotalSize;
  const Tree t = make_tree(&in, &budget);
  const std::vector<std::string> inputs = pick_inputs(&in, t);
  require(mkdir(out_dir.c_str(), 0755) == 0 && mkdir(extract_dir.c_str(), 0755) == 0,
          "cannot make the output directories");

  Model model(options.recursive, options.follow);
  for (const std::string& path : inputs) model.named(path);
  const Expected expected = model.take();
  Snapshot before;
  snapshot(tree, &before);

  const int code = run_pack(command_line(options, inputs));
  Snapshot after;
  snapshot(tree, &after);
  require(before == after, "pack changed the tree it packed");
  require(names_in(temporary_dir).empty(), "pack left a temporary file");
  if (without_search(options)) {
    require(code == 3 && names_in(out_dir).empty(),
            "--best beside a method without a searching encoder is no usage error");
    return clear_scratch();
  }
  require(code == 0 || code == 1, "pack: exit code");
  const bool must_refuse = expected.refused || expected.files.empty();
  if (must_refuse) require(code == 1, "pack wrote a file where it must refuse");
  if (!must_refuse && (options.dos_names || plain_and_distinct(expected)))
    require(code == 0, "pack refused a tree it must pack");
  if (code == 1) {
    require(names_in(out_dir).empty(), "pack refused, or failed, and left a file");
  } else {
    require(names_in(out_dir) == std::vector<std::string>{"archive.sfx"},
            "pack left a temporary beside its output");
    check_archive(options, expected);
    check_extracted(expected);
  }
  return clear_scratch();
}
