/*
 * Cuts a path text into drive, directory, base name and extension and joins the parts again.
 * member_output_path splits both member and destination, then puts the member's base and extension
 * among the destination's parts before merging. extracted_name does the same with an empty
 * destination, so neither drive nor directory is left.
 */
#include "archive/dos_name.h"

#include <string.h>

#include "archive/format.h"

namespace {

// Copies at most `limit` characters of [begin, end) and a NUL.
void take_part(const char* begin, const char* end, int limit, char* out) {
  size_t n = static_cast<size_t>(end - begin);
  if (n > static_cast<size_t>(limit)) n = static_cast<size_t>(limit);
  memcpy(out, begin, n);
  out[n] = '\0';
}

}  // namespace

void dos_split(const char* path, DosPath* parts) {
  while (*path == ' ') ++path;
  const char* end = path;
  while (*end != '\0' && end - path < kDosConsidered) ++end;

  const char* p = path;
  const char* drive_end = p;
  if (end - p >= 2 && p[1] == ':') drive_end = p + 2;
  take_part(p, drive_end, kDosDrive, parts->drive);

  const char* name = drive_end;
  for (const char* q = drive_end; q < end; ++q)
    if (*q == '\\' || *q == '/') name = q + 1;
  take_part(drive_end, name, kDosDirectory, parts->directory);

  // With no dot in the name, dot stays at end and the extension is empty. "C:\A.B\README.TEXT"
  // gives "C:", "\A.B\", "README" and ".TEX".
  const char* dot = end;
  for (const char* q = name; q < end; ++q)
    if (*q == '.') dot = q;
  take_part(name, dot, kDosBase, parts->base);
  take_part(dot, end, kDosExtension, parts->extension);
}

void dos_merge(const DosPath* parts, char* out) {
  out[0] = '\0';
  strcat(out, parts->drive);
  strcat(out, parts->directory);
  strcat(out, parts->base);
  strcat(out, parts->extension);
}

void extracted_name(const char* member_name, char* out) {
  // The name field holds at most 48 bytes; the program reads no further.
  char name[kMemberNameSize + 1] = {};
  // A name of 48 characters gets no NUL from strncpy; the zeroed 49th byte ends it.
  strncpy(name, member_name, kMemberNameSize);
  member_output_path(name, "", out);
}

void member_output_path(const char* member_name, const char* destination, char* out) {
  DosPath member;
  DosPath target;
  dos_split(member_name, &member);
  // Only the text up to the last slash counts as directory: "OUT" alone is a base name, which the
  // member's replaces.
  dos_split(destination, &target);
  memcpy(target.base, member.base, sizeof target.base);
  memcpy(target.extension, member.extension, sizeof target.extension);
  dos_merge(&target, out);
}
