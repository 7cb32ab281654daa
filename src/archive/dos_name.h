// DOS path texts: split into drive, directory, base name and extension, and
// merged again, each part cut to its DOS limit.
#pragma once

constexpr int kDosConsidered = 80;  // characters of a path the split looks at
constexpr int kDosDrive = 2;
constexpr int kDosDirectory = 65;
constexpr int kDosBase = 8;
constexpr int kDosExtension = 4;  // the dot included
constexpr int kDosPathSize = kDosDrive + kDosDirectory + kDosBase + kDosExtension + 1;

struct DosPath {
  char drive[kDosDrive + 1];
  char directory[kDosDirectory + 1];
  char base[kDosBase + 1];
  char extension[kDosExtension + 1];
};

// Leading blanks are skipped and at most 80 characters considered; the drive is
// the first two when the second is a colon; the directory runs to the last
// backslash or slash, inclusive; the extension is the last dot of the last
// component and what follows it; the base name is the rest.
void dos_split(const char* path, DosPath* parts);
// drive + directory + base + extension, into `out` (kDosPathSize bytes).
void dos_merge(const DosPath* parts, char* out);
// The destination's drive and directory with the member's base name and extension.
void member_output_path(const char* member_name, const char* destination, char* out);
// The name the program writes a member named `member_name` under, in the
// current directory: at most the first 48 characters (the name field), the
// directory and drive dropped, base name and extension cut to 8 and 4; into
// `out` (kDosPathSize bytes).
void extracted_name(const char* member_name, char* out);
