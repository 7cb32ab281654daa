// `tovra pack`: writes a self-extracting file (or, with --archive-only, the archive alone).
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "archive/writer.h"
#include "methods/encoders.h"
#include "methods/registry.h"
#include "tovra/cli.h"
#include "tovra/commands.h"
#include "tovra/output_file.h"

extern const unsigned char kEmbeddedStub[];
extern const size_t kEmbeddedStubSize;

namespace {

constexpr size_t kMaxMemberName = kMemberNameSize - 1;  // the field keeps its NUL

// What the command line gives. method_given tells an explicit `--method sixpack` from the default
// of the same name: the first is used even where it makes a file larger, the second is not.
struct PackArgs {
  std::string output;
  std::vector<std::string> files;
  std::string stub;
  std::string comment;
  std::string comment_file;
  std::string method = "sixpack";
  std::string solid;
  bool method_given = false;
  bool archive_only = false;
};

int fail(const std::string& message) {
  cli_error("pack", message);
  return 1;
}

// Member and solid methods by the names the CLI accepts: "stored" or a
// method with an encoder. Empty when the name is unknown.
std::optional<int16_t> method_by_name(const std::string& name) {
  const MethodInfo* m = find_method_by_name(name.c_str());
  if (m == nullptr) return std::nullopt;
  // A known method without an encoder cannot be written, so it counts as unknown here; stored
  // bytes need no encoder.
  if (m->number != kMethodStored && find_encoder(m->number) == nullptr) return std::nullopt;
  return m->number;
}

// Drops the reason for a failure; the callers name the file alone.
bool read_file(const std::string& path, Bytes* out) {
  std::string error;
  return read_whole_file(path, out, &error);
}

// Checks a member name against what the extractor will make of it.
std::string name_problem(const std::string& name) {
  // The text returned is the end of a sentence that run_pack starts with the member's name; an
  // empty one means that no problem was found.
  if (name.size() > kMaxMemberName)
    return "is longer than " + std::to_string(kMaxMemberName) + " characters";
  if (name.find('.') == std::string::npos)
    return "has no '.': the self-extractor extracts only names that match *.*";
  std::string out = extracted_name(name);
  if (out.empty() || out == "." || out == "..") return "does not give a file name when extracted";
  return "";
}

// The member's stored bytes: encoded with `method`, or stored when the default
// method does not make it smaller.
bool encode_member(const Bytes& content, int16_t method, bool must_use, MemberRecord* member,
                   std::string* error) {
  member->content = content;
  if (method == kMethodStored) {
    member->method = kMethodValueStored;
    member->stored = content;
    return true;
  }
  Bytes encoded;
  // A failed encoder is an error just when the method was asked for. Otherwise the bytes are
  // stored, as they are when encoding saves nothing: 100 bytes that encode to 120, or to 100
  // again, stay stored by default, while with must_use the 120 are kept.
  if (!encode_buffer(method, content, &encoded)) {
    if (must_use) {
      *error = std::string("no encoder for method ") + method_name(method);
      return false;
    }
    encoded.clear();
  } else if (must_use || encoded.size() < content.size()) {
    member->method = method;
    member->stored = std::move(encoded);
    return true;
  }
  member->method = kMethodValueStored;
  member->stored = content;
  return true;
}

// Writes next to the target and renames, so a failure leaves nothing behind.
bool write_output(const std::string& path, const Bytes& bytes, bool executable) {
  OutputFile out;
  std::string error;
  if (!out.open(path, &error)) return false;
  stream_write(out.stream(), bytes.data(), bytes.size());
  return out.commit(executable ? 0777 : 0666, &error);
}

// Builds the whole file in memory and opens the output last, so bad arguments, names or inputs end
// the run before anything is written. A failure returns 1 after its message, success 0.
int run_pack(const PackArgs& args) {
  std::optional<int16_t> member_method = method_by_name(args.method);
  if (!member_method)
    return fail("unknown method '" + args.method + "' (stored, sixpack, rle1, rle2)");
  std::optional<int16_t> solid_method;
  if (!args.solid.empty()) {
    solid_method = method_by_name(args.solid);
    // Stored passes method_by_name but would compress nothing as a solid method, so it is refused
    // together with unknown names.
    if (!solid_method || *solid_method == kMethodStored)
      return fail("unknown solid method '" + args.solid + "' (sixpack, rle1, rle2)");
    // A solid body is compressed as a whole: members are stored inside it unless asked.
    if (!args.method_given) member_method = kMethodStored;
  }

  Bytes program;
  if (!args.archive_only) {
    if (args.stub.empty()) {
      program.assign(kEmbeddedStub, kEmbeddedStub + kEmbeddedStubSize);
    } else if (!read_file(args.stub, &program)) {
      return fail("cannot read the program " + args.stub);
    }
    // A match inside the program would be found in place of the archive, so such a program is
    // refused before the input files are read.
    int64_t at = find_magic_from_scan_start(program);
    if (at >= 0)
      return fail("the program " + (args.stub.empty() ? std::string("built in") : args.stub) +
                  " holds the archive magic at offset " + std::to_string(at) +
                  "; no archive after it could be found");
  }

  // A comment file replaces the text, even if the file is empty; the parser lets at most one of
  // the two options through.
  std::string comment = args.comment;
  if (!args.comment_file.empty()) {
    Bytes text;
    if (!read_file(args.comment_file, &text)) return fail("cannot read " + args.comment_file);
    comment.assign(text.begin(), text.end());
  }

  std::vector<MemberRecord> members;
  // Keyed by the extracted name, not the input path: a/x.txt and b/x.txt share the base name
  // x.txt, so the second emplace inserts nothing and `it` leads to the first path for the message.
  std::map<std::string, std::string> taken;  // extracted name -> input path
  for (const std::string& path : args.files) {
    std::string name = std::filesystem::path(path).filename().string();
    std::string problem = name_problem(name);
    if (!problem.empty()) return fail("member name '" + name + "' " + problem);
    std::string out_name = extracted_name(name);
    auto [it, fresh] = taken.emplace(out_name, path);
    if (!fresh)
      return fail(path + " and " + it->second + " would both be extracted as " + out_name);
    Bytes content;
    if (!read_file(path, &content)) return fail("cannot read " + path);
    MemberRecord member;
    member.name = name;
    std::string error;
    if (!encode_member(content, *member_method, args.method_given, &member, &error))
      return fail(error);
    members.push_back(std::move(member));
  }

  ArchiveLayout layout;
  layout.comment = comment;
  // The members become one library first. A solid archive encodes that whole block as its body,
  // with the flag and method set to say so; otherwise the library is the body as it is.
  Bytes library = build_library(members);
  if (solid_method) {
    layout.flags = kFlagSolid;
    layout.solid_method = *solid_method;
    if (!encode_buffer(*solid_method, library, &layout.body))
      return fail(std::string("no encoder for method ") + method_name(*solid_method));
  } else {
    layout.body = std::move(library);
  }
  Bytes archive = build_archive(layout);
  Bytes file = args.archive_only ? archive : build_sfx(program, archive);
  // The execute bits follow the program: an archive alone is written with 0666, a file with a
  // program in front with 0777.
  if (!write_output(args.output, file, !args.archive_only))
    return fail("cannot write " + args.output);
  return 0;
}

}  // namespace

// Registers the options and a callback that sets `chosen` to the run, so parsing itself packs
// nothing. The callbacks hold copies of the shared_ptr, which keeps the arguments alive after this
// function returns, before the parser has filled them.
void add_pack_command(CLI::App& app, Command* chosen) {
  auto args = std::make_shared<PackArgs>();
  CLI::App* cmd = app.add_subcommand("pack", "Write a self-extracting file holding FILEs");
  cmd->add_option("OUTPUT", args->output, "The self-extracting file to write")->required();
  cmd->add_option("FILE", args->files, "Files to put in it, under their base names")->required();
  cmd->add_option("--stub", args->stub,
                  "Program to put in front (default: the built-in tovra-sfx)");
  auto* text = cmd->add_option("--comment", args->comment, "Comment shown before extraction");
  cmd->add_option("--comment-file", args->comment_file, "Read the comment from a file")
      ->excludes(text);
  // `each` runs when the option appears on the command line, so the default value leaves
  // method_given false.
  cmd->add_option("--method", args->method,
                  "Member method: stored, sixpack, rle1, rle2 (default: sixpack, or stored when "
                  "that is not smaller)")
      ->each([args](const std::string&) { args->method_given = true; });
  cmd->add_option("--solid", args->solid, "Compress the whole body with sixpack, rle1 or rle2");
  cmd->add_flag("--archive-only", args->archive_only,
                "Write the archive without a program in front");
  cmd->callback([args, chosen] { *chosen = [args] { return run_pack(*args); }; });
}
