// `tovra info FILE`: the layout of a file, for people examining old ones:
// what stands in front of the archive, where each part begins and ends, every
// header field (also those the self-extractor never reads), the members and
// whether every checksum is tested.
#include <inttypes.h>

#include <memory>

#include "methods/method_table.h"
#include "tovra/commands.h"
#include "tovra/read/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/member_walker.h"
#include "tovra/read/options.h"
#include "tovra/shared/checked_output.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/front_part.h"

namespace {

// What the bytes in front of the archive are.
std::string front_part(const ArchiveInput& input) {
  if (input.offset == 0) return "nothing: an archive written alone";
  // The offset is also the length of what stands in front, so an archive found at 512 is shown
  // with "512 bytes".
  return describe_front_part(identify_front_part(&input.source, input.offset)) + ", " +
         std::to_string(input.offset) + " bytes";
}

// Two lower-case digits a byte with a space between: the bytes 10 and 255 give "0a ff", and n = 0
// an empty string. The four chars of text just hold a space, two digits and the closing NUL.
std::string hex(const uint8_t* p, int n) {
  std::string out;
  char text[4];
  for (int i = 0; i < n; ++i) {
    snprintf(text, sizeof text, "%s%02x", i == 0 ? "" : " ", p[i]);
    out += text;
  }
  return out;
}

// Takes a half-open span but prints its last byte: begin 100 and end 130 give "offset 100 to 129
// (30 bytes)". An empty span would come out backwards that way, so it is shown as none.
void range(FILE* out, const char* what, int64_t begin, int64_t end) {
  if (end > begin)
    fprintf(out, "%-15s offset %" PRId64 " to %" PRId64 " (%" PRId64 " bytes)\n", what, begin,
            end - 1, end - begin);
  else
    fprintf(out, "%-15s none (at offset %" PRId64 ")\n", what, begin);
}

}  // namespace

// The header fields are printed before any member is walked, so they appear even when the walk
// then ends in damage or the solid body does not decode.
int run_info(const std::string& file, FILE* out) {
  ArchiveInput input;
  if (int code = open_archive_input("info", file, &input)) return code;
  // Offsets added to h count from the start of the archive header, not of the file.
  const uint8_t* h = input.header;
  const ArchiveFields& f = input.fields;
  fprintf(out, "File:           %s (%" PRId64 " bytes)\n", input.name.c_str(), input.source.size);
  fprintf(out, "Front part:     %s\n", front_part(input).c_str());
  range(out, "Archive header:", input.offset, input.offset + kArchiveHeaderSize);
  fprintf(out, "  magic           %s\n", hex(h + kHeaderMagic, kMagicFieldSize).c_str());
  fprintf(out, "  bytes 6-7       %s (not read by the self-extractor)\n", hex(h + 6, 2).c_str());
  fprintf(out, "  version         %" PRId32 "\n", f.version);
  fprintf(out, "  flags           0x%08" PRIx32 " (%s body)\n", f.flags,
          input.solid() ? "solid" : "plain");
  fprintf(out, "  solid method    %d %s%s\n", f.solid_method, method_name(f.solid_method),
          input.solid() ? "" : " (not read: the body is plain)");
  fprintf(out, "  bytes 18-19     %s (not read by the self-extractor)\n", hex(h + 18, 2).c_str());
  fprintf(out, "  bytes 20-23     %s (not read by the self-extractor)\n", hex(h + 20, 4).c_str());
  fprintf(out, "  body checksum   0x%08" PRIx32 "\n", f.body_checksum);
  fprintf(out, "  check body      0x%08" PRIx32 " (%s)\n", f.check_body,
          f.check_body != 0 ? "tested" : "not tested");
  fprintf(out, "  comment length  %" PRId32 "\n", f.comment_length);
  range(out, "Comment:", input.extent.comment_begin, input.extent.comment_end);
  range(out, "Body:", input.extent.body_begin, input.extent.body_end);

  MemberWalker walker(input);
  MemberEntry entry;
  int64_t members = 0, stored_checked = 0, content_checked = 0, compressed = 0;
  while (walker.next(&entry)) {
    ++members;
    if (entry.fields.check_stored != 0) ++stored_checked;
    if (!entry.fields.is_stored()) {
      // A content checksum is counted for compressed members only, so stored ones do not hold back
      // the verdict below.
      ++compressed;
      if (entry.fields.check_content != 0) ++content_checked;
    }
  }
  std::string reason;
  // Asked only after the walk has ended; the reason is printed only when this returns false.
  bool decoded = walker.finish(&reason);
  fprintf(out, "Members:        %" PRId64 "%s\n", members,
          walker.damage().empty() ? "" : (" (then: " + walker.damage() + ")").c_str());
  if (!decoded)
    fprintf(out, "                (the solid body does not decode: %s)\n", reason.c_str());
  // Of 5 members with 3 compressed, this needs 5 stored and 3 content checksums plus the body's
  // flag. Without members the flag alone decides.
  bool all = f.check_body != 0 && stored_checked == members && content_checked == compressed;
  fprintf(out,
          "Checksum flags: %s (body %s; stored checksum on %" PRId64 " of %" PRId64
          " members; content checksum on %" PRId64 " of %" PRId64 " compressed members)\n",
          all ? "all set" : "not all set", f.check_body != 0 ? "on" : "off", stored_checked,
          members, content_checked, compressed);
  // A damaged or undecodable archive still gets its full report, but the exit code tells of the
  // failure.
  return CheckedOutput(out).finish("info",
                                   walker.damage().empty() && decoded ? kExitOk : kExitFailed);
}

// Parsing only stores the command in *chosen; it runs later. The path is held by a shared_ptr that
// the lambdas copy, so it outlives this function.
void add_info_command(CLI::App& app, Command* chosen) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = add_archive_command(
      app, "info", "Show the layout of a file: front part, header fields, body", file.get());
  cmd->callback([file, chosen] { *chosen = [file] { return run_info(*file, stdout); }; });
}
