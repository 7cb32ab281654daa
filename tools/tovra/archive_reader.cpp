/*
 * Loads a whole archive file into memory, finds and checks its header, and splits what follows
 * into comment and body. For a plain archive the body is the library stream that read_library cuts
 * into members; a solid body must first go through decode_bytes. That function talks to the
 * decoders through files with fixed names in the current directory, so its callers keep a
 * ScratchDirectory alive around it, and two decodes must not share one directory at the same time.
 */
#include "tovra/archive_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "methods/registry.h"

bool read_whole_file(const std::string& path, Bytes* out) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  // stdio: a read error is a status to report, not an exception that ends
  // the process.
  FILE* in = fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  out->clear();
  uint8_t buffer[1 << 16];
  size_t got;
  // fread returns 0 both at the end and on an error, so ferror decides below. After an error `out`
  // still holds what was read before it.
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
    out->insert(out->end(), buffer, buffer + got);
  bool ok = ferror(in) == 0;
  fclose(in);
  return ok;
}

std::optional<OpenedArchive> open_archive(const std::string& path, std::string* error) {
  Bytes file;
  if (!read_whole_file(path, &file)) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  const char* magic = archive_magic();
  int64_t offset = -1;
  // The length is tested first so that memcmp and the byte after the magic stay inside the file. A
  // magic at offset 0 wins over the scan.
  if (file.size() >= kMagicFieldSize && memcmp(file.data(), magic, kMagicLength) == 0 &&
      file[kMagicLength] == 0) {
    offset = 0;
  } else {
    offset = find_magic_from_scan_start(file);
  }
  if (offset < 0) {
    *error = path + " holds no TOVRA archive";
    return std::nullopt;
  }
  size_t at = static_cast<size_t>(offset);
  // A magic near the end of the file can lack a full header behind it. This test must precede
  // read_archive_fields, which is given a bare pointer without a length.
  if (file.size() - at < kArchiveHeaderSize || file[at + kMagicLength] != 0) {
    *error = path + ": the archive header at offset " + std::to_string(offset) + " is damaged";
    return std::nullopt;
  }
  OpenedArchive a;
  // Assigns the base part alone; offset, comment and body keep their initial values until they are
  // set below.
  static_cast<ArchiveFields&>(a) = read_archive_fields(file.data() + at);
  a.offset = offset;
  if (a.version != kArchiveVersion) {
    *error = path + ": archive version " + std::to_string(a.version) + ", only 3 is read";
    return std::nullopt;
  }
  size_t body = at + kArchiveHeaderSize;
  if (a.comment_length > 0) {
    // Clamped to the file: a comment_length of 200 with 50 bytes left gives a 50-byte comment and
    // an empty body.
    size_t n = std::min(static_cast<size_t>(a.comment_length), file.size() - body);
    a.comment.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                     file.begin() + static_cast<std::ptrdiff_t>(body + n));
    body += n;
  }
  a.body.assign(file.begin() + static_cast<std::ptrdiff_t>(body), file.end());
  return a;
}

ScratchDirectory::ScratchDirectory() {
  std::error_code error;
  std::string base = std::filesystem::temp_directory_path(error).string();
  if (base.empty()) base = "/tmp";
  std::string pattern = base + "/tovra-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // On this and the later failure path_ stays empty, which makes ok() false and the destructor do
  // nothing.
  if (mkdtemp(buffer.data()) == nullptr) return;
  previous_ = std::filesystem::current_path(error).string();
  std::filesystem::current_path(buffer.data(), error);
  if (error) {
    rmdir(buffer.data());
    return;
  }
  path_ = buffer.data();
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code error;
  // The process must leave the directory before it is removed, and relative paths mean again what
  // they did before.
  std::filesystem::current_path(previous_, error);
  std::filesystem::remove_all(path_, error);
}

// The inner block closes stream.bin, which flushes it before the decoder opens it. An old
// decoded.bin is removed so that it cannot pass for this result, and `output` is cleared here
// because read_whole_file leaves it alone when the file cannot be opened.
bool decode_bytes(int16_t method, const Bytes& input, Bytes* output) {
  {
    std::ofstream out("stream.bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()),
              static_cast<std::streamsize>(input.size()));
  }
  remove("decoded.bin");
  int16_t result = decode_file(method, "stream.bin", "decoded.bin");
  output->clear();
  read_whole_file("decoded.bin", output);
  remove("stream.bin");
  remove("decoded.bin");
  return result == 0;
}

std::vector<ListedMember> read_library(const Bytes& library, bool* corrupt) {
  std::vector<ListedMember> members;
  *corrupt = false;
  size_t at = 0;
  while (at < library.size()) {
    if (library.size() - at < kMemberHeaderSize) {
      *corrupt = true;
      break;
    }
    ListedMember m;
    static_cast<MemberFields&>(m) = read_member_fields(library.data() + at);
    at += kMemberHeaderSize;
    if (m.stored_size < 0) {
      *corrupt = true;
      break;
    }
    // With stored_size 100 and 30 bytes left, the member keeps 30 bytes and `at` moves 70 past the
    // end, which stops the loop. Such a member is still returned, with `corrupt` set.
    size_t n = std::min(static_cast<size_t>(m.stored_size), library.size() - at);
    m.stored.assign(library.begin() + static_cast<std::ptrdiff_t>(at),
                    library.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += static_cast<size_t>(m.stored_size);
    if (n < static_cast<size_t>(m.stored_size)) *corrupt = true;
    members.push_back(std::move(m));
  }
  return members;
}
