// `tovra list`, `tovra test` and `tovra extract`: any TOVRA archive, a
// self-extracting file from anywhere or an archive written alone.
#include <stdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "archive/checksum.h"
#include "driver/console.h"
#include "driver/members.h"
#include "driver/run.h"
#include "driver/temp_names.h"
#include "methods/registry.h"
#include "tovra/archive_reader.h"
#include "tovra/commands.h"

namespace {

// One struct serves the three commands; `list` and `test` fill just `file`, and the defaults stand
// for options that are not given.
struct ArchiveArgs {
  std::string file;
  std::string directory = ".";
  std::string pattern = "*.*";
  bool yes = false;
};

// Returns 1 so that a caller can report and leave with the failure status in one statement.
int fail(const char* command, const std::string& message) {
  fprintf(stderr, "tovra %s: %s\n", command, message.c_str());
  return 1;
}

// The library stream of an archive: the body itself, or the body decoded.
bool library_of(const OpenedArchive& a, Bytes* library, std::string* error) {
  if (!a.solid()) {
    *library = a.body;
    return true;
  }
  // decode_bytes works on files with fixed names in the current directory, so a solid archive
  // needs a ScratchDirectory in force before this call. A plain one is merely copied.
  if (!decode_bytes(a.solid_method, a.body, library)) {
    *error = std::string("the solid body does not decode with ") + method_name(a.solid_method);
    return false;
  }
  return true;
}

std::string method_text(const ListedMember& m) {
  return m.is_stored() ? "stored   " : method_name(m.method_number());
}

// Opens the archive, turns its body into the library stream, then walks that stream. Member data
// are not decoded here, so a member with broken data is still listed.
int run_list(const ArchiveArgs& args) {
  std::string error;
  std::optional<OpenedArchive> a = open_archive(args.file, &error);
  if (!a) return fail("list", error);
  // Made after open_archive has read the file into memory: entering the scratch directory changes
  // the current directory, and a relative args.file would no longer resolve.
  ScratchDirectory scratch;
  Bytes library;
  // The scratch test must come first. Without it library_of could put its working files into the
  // user's own directory.
  if (!scratch.ok() || !library_of(*a, &library, &error)) return fail("list", error);
  printf("Archive at offset %lld, %s body, %zu body bytes\n", static_cast<long long>(a->offset),
         a->solid() ? (std::string("solid ") + method_name(a->solid_method)).c_str() : "plain",
         a->body.size());
  // A comment that ends in a newline gets no second one, and one that does not is closed here so
  // that the table starts on its own line.
  if (!a->comment.empty())
    printf("Comment: %s%s", a->comment.c_str(), a->comment.back() == '\n' ? "" : "\n");
  bool corrupt = false;
  std::vector<ListedMember> members = read_library(library, &corrupt);
  printf("%-9s  %10s  %-47s  %s\n", "Method", "Stored", "Name", "Extracted as");
  for (const ListedMember& m : members)
    printf("%-9s  %10ld  %-47s  %s\n", method_text(m).c_str(), static_cast<long>(m.stored_size),
           m.name, extracted_name(m.name).c_str());
  printf("%zu member%s\n", members.size(), members.size() == 1 ? "" : "s");
  // Reported after the table, so the members in front of the damage are still shown, while the
  // status says that the list may be incomplete.
  if (corrupt) return fail("list", "the library stream is damaged after the last member listed");
  return 0;
}

// Checks from the outside in: the body as it lies in the file, then each member's stored bytes,
// then its decoded content. A failed body check ends the run, but a failed member is counted and
// the walk goes on.
int run_test(const ArchiveArgs& args) {
  std::string error;
  std::optional<OpenedArchive> a = open_archive(args.file, &error);
  if (!a) return fail("test", error);
  // A zero check_body means that there is no body checksum to compare. The sum covers the body
  // before any solid decoding.
  if (a->check_body != 0 && checksum_of(a->body) != a->body_checksum)
    return fail("test", "the body checksum does not match");
  ScratchDirectory scratch;
  Bytes library;
  if (!scratch.ok() || !library_of(*a, &library, &error)) return fail("test", error);
  bool corrupt = false;
  std::vector<ListedMember> members = read_library(library, &corrupt);
  int failed = 0;
  for (const ListedMember& m : members) {
    std::string problem;
    // read_library keeps a last member whose data run past the stream. With stored_size 500 and
    // 200 bytes left, stored holds 200 and the member fails here, before a checksum over partial
    // data could give a less exact reason.
    if (static_cast<int32_t>(m.stored.size()) != m.stored_size) {
      problem = "its data are cut short";
    } else if (m.check_stored != 0 && checksum_of(m.stored) != m.stored_checksum) {
      problem = "the stored checksum does not match";
    } else if (!m.is_stored()) {
      Bytes content;
      // Where a content checksum exists it decides, since decode_bytes hands over whatever the
      // decoder wrote even when it fails. The decoder's own verdict counts just for members
      // without that checksum.
      bool decoded = decode_bytes(m.method_number(), m.stored, &content);
      if (m.check_content != 0 && checksum_of(content) != m.content_checksum)
        problem = "the content checksum does not match";
      else if (m.check_content == 0 && !decoded)
        problem = std::string("it does not decode with ") + method_name(m.method_number());
    }
    printf("%-6s %s%s%s\n", problem.empty() ? "ok" : "FAILED", m.name, problem.empty() ? "" : ": ",
           problem.c_str());
    if (!problem.empty()) ++failed;
  }
  printf("%zu member%s tested, %d failed\n", members.size(), members.size() == 1 ? "" : "s",
         failed);
  if (corrupt) return fail("test", "the library stream is damaged after the last member tested");
  return failed == 0 ? 0 : 1;
}

// Works inside the target directory through unpack_archive, unlike the other two commands, which
// decode in a scratch directory. The archive is opened first to find its offset and to refuse a
// bad file before any directory is made.
int run_extract(const ArchiveArgs& args) {
  std::string error;
  std::optional<OpenedArchive> a = open_archive(args.file, &error);
  if (!a) return fail("extract", error);
  std::error_code fs_error;
  // Made absolute before the change of directory below, or a relative path would be looked up
  // inside the target.
  std::string file = std::filesystem::absolute(args.file, fs_error).string();
  std::filesystem::create_directories(args.directory, fs_error);
  std::filesystem::current_path(args.directory, fs_error);
  // Each call resets fs_error, so this tests the last one, entering the directory. A directory
  // that could not be created fails here as well.
  if (fs_error) return fail("extract", "cannot enter " + args.directory);
  reset_options();
  // Set after reset_options, so the reset cannot undo it.
  if (args.yes) prompts_enabled = 0;  // every overwrite question takes its default, Yes
  char library[kTempNameSize];
  if (!take_temp_name(library)) return fail("extract", "no free temporary name");
  int16_t result =
      unpack_archive(file.c_str(), library, static_cast<int32_t>(a->offset), args.pattern.c_str());
  // Removed whatever the result was, so a failed extraction does not leave the temporary library
  // behind.
  remove(library);
  console_flush();
  return result;
}

CLI::App* archive_command(CLI::App& app, const char* name, const char* help, ArchiveArgs* args) {
  CLI::App* cmd = app.add_subcommand(name, help);
  cmd->add_option("FILE", args->file, "A self-extracting file or an archive")->required();
  return cmd;
}

}  // namespace

// CLI11 carries a command's exit status out of parsing as a RuntimeError, so the callbacks throw
// even for status 0. The options hold references into the argument structs, and the shared pointer
// captured by each callback keeps those structs alive after this function returns.
void add_archive_commands(CLI::App& app) {
  auto list = std::make_shared<ArchiveArgs>();
  archive_command(app, "list", "List the members of an archive", list.get())->callback([list] {
    throw CLI::RuntimeError(run_list(*list));
  });

  auto test = std::make_shared<ArchiveArgs>();
  archive_command(app, "test", "Verify every checksum of an archive, writing nothing", test.get())
      ->callback([test] { throw CLI::RuntimeError(run_test(*test)); });

  auto extract = std::make_shared<ArchiveArgs>();
  CLI::App* cmd =
      archive_command(app, "extract", "Extract the members of an archive", extract.get());
  // Not required, so without it the pattern keeps its initial *.* from ArchiveArgs.
  cmd->add_option("PATTERN", extract->pattern, "Members to extract (default *.*)");
  cmd->add_option("-C,--directory", extract->directory, "Directory to extract into");
  cmd->add_flag("-y,--yes", extract->yes, "Overwrite existing files without asking");
  cmd->callback([extract] { throw CLI::RuntimeError(run_extract(*extract)); });
}
