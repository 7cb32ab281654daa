/*
 * Parses a PE file held in memory, following the DOS header to the PE header, then the optional
 * header to its import directory. Addresses there are relative to the loaded image, so the section
 * table is read first and used to turn them into file offsets. A return before the end leaves
 * valid false, and imports may then hold only the first names.
 */
#include "support/pe_info.h"

namespace {

// Offsets of the PE headers' fields used here.
constexpr uint64_t kNewHeaderOffset = 0x3C;  // e_lfanew in the DOS header
constexpr uint64_t kMachine = 4;             // from the "PE\0\0" signature
constexpr uint64_t kSectionCount = 6;
constexpr uint64_t kOptionalHeaderSize = 20;
constexpr uint64_t kOptionalHeader = 24;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint64_t kPe32Directories = 96;  // in the optional header
constexpr uint64_t kPe32PlusDirectories = 112;
constexpr uint64_t kImportDirectory = 1;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kImportDescriptorSize = 20;
constexpr uint64_t kImportName = 12;  // in an import descriptor
// No program of this system imports from more.
constexpr int kMostImports = 64;

class Reader {
 public:
  explicit Reader(const std::vector<unsigned char>& file) : file_(file) {}
  // Compares without adding offset and size, so no sum can overflow.
  bool has(uint64_t offset, uint64_t size) const {
    return offset <= file_.size() && size <= file_.size() - offset;
  }
  // PE fields are little-endian: the bytes 4C 01 give 0x014C. Callers must check the range with
  // has first.
  uint64_t get(uint64_t offset, int size) const {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
      value |= uint64_t{file_[offset + static_cast<uint64_t>(i)]} << (8 * i);
    return value;
  }

 private:
  const std::vector<unsigned char>& file_;
};

struct Section {
  uint64_t address, size, offset;
};

}  // namespace

PeLinkage read_pe_linkage(const std::vector<unsigned char>& file) {
  PeLinkage linkage;
  Reader r(file);
  if (!r.has(0, kNewHeaderOffset + 4) || file[0] != 'M' || file[1] != 'Z') return linkage;
  const uint64_t pe = r.get(kNewHeaderOffset, 4);
  if (!r.has(pe, kOptionalHeader) || r.get(pe, 4) != 0x00004550) return linkage;
  linkage.machine = static_cast<uint16_t>(r.get(pe + kMachine, 2));
  const uint64_t optional = pe + kOptionalHeader;
  const uint64_t optional_size = r.get(pe + kOptionalHeaderSize, 2);
  if (!r.has(optional, optional_size) || optional_size < 2) return linkage;
  const uint64_t magic = r.get(optional, 2);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return linkage;
  // The two formats differ in the size of the fields before the directories, hence the two
  // starting offsets.
  const uint64_t directories =
      optional + (magic == kPe32PlusMagic ? kPe32PlusDirectories : kPe32Directories);
  const uint64_t import_entry = directories + kImportDirectory * 8;
  // The optional header may be cut short. The import entry has to lie inside it, which takes 96 +
  // 8 + 8 = 112 bytes for PE32 and 128 for PE32+.
  if (import_entry + 8 > optional + optional_size) return linkage;
  std::vector<Section> sections;
  const uint64_t table = optional + optional_size;
  for (uint64_t i = 0; i < r.get(pe + kSectionCount, 2); ++i) {
    uint64_t at = table + i * kSectionHeaderSize;
    if (!r.has(at, kSectionHeaderSize)) return linkage;
    // The section's address, its size in the file and its file offset. With address 0x2000, size
    // 0x400 and offset 0x600, image address 0x2010 is at 0x610.
    sections.push_back({r.get(at + 12, 4), r.get(at + 16, 4), r.get(at + 20, 4)});
  }
  // An address of the loaded image, as a file offset.
  auto file_offset = [&](uint64_t rva, uint64_t* out) {
    for (const Section& s : sections)
      if (rva >= s.address && rva - s.address < s.size) {
        *out = s.offset + (rva - s.address);
        return true;
      }
    return false;
  };
  uint64_t descriptor = 0;
  // A zero address means the program has no import directory, which is valid and leaves the list
  // empty.
  if (r.get(import_entry, 4) != 0) {
    if (!file_offset(r.get(import_entry, 4), &descriptor)) return linkage;
    for (int n = 0;; ++n, descriptor += kImportDescriptorSize) {
      // The count ends the walk through a table that has no terminator.
      if (n == kMostImports || !r.has(descriptor, kImportDescriptorSize)) return linkage;
      uint64_t name_rva = r.get(descriptor + kImportName, 4);
      // A descriptor without a name closes the table.
      if (name_rva == 0) break;
      uint64_t name = 0;
      if (!file_offset(name_rva, &name)) return linkage;
      std::string text;
      for (uint64_t p = name; p < file.size() && file[p] != 0; ++p)
        text.push_back(static_cast<char>(file[p]));
      linkage.imports.push_back(text);
    }
  }
  linkage.valid = true;
  return linkage;
}
