/*
 * Parses an ELF file held in memory: the identification bytes choose a field layout and a byte
 * order, and the program headers are then collected as segments. The dynamic segment gives library
 * names as offsets into a string table, whose virtual address is turned into a file offset through
 * the loaded segments. Each early return leaves valid false, though fields read up to then may be
 * filled in.
 */
#include "support/elf_info.h"

#include <elf.h>
#include <string.h>

#include <algorithm>

namespace {

// Reads fields of either byte order at checked offsets.
class Reader {
 public:
  Reader(const std::vector<unsigned char>& file, bool little) : file_(file), little_(little) {}
  // Subtracting after the first test keeps the sum of offset and size from overflowing on a huge
  // field value.
  bool has(uint64_t offset, uint64_t size) const {
    return offset <= file_.size() && size <= file_.size() - offset;
  }
  uint64_t get(uint64_t offset, int size) const {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      // The byte of weight i is at i in little-endian order and at the mirrored place otherwise:
      // big-endian 12 34 gives 0x34 first, then 0x12 shifted by 8, so 0x1234.
      uint64_t byte = file_[offset + static_cast<uint64_t>(little_ ? i : size - 1 - i)];
      value |= byte << (8 * i);
    }
    return value;
  }

 private:
  const std::vector<unsigned char>& file_;
  bool little_;
};

// The layouts of the two classes: field offsets and sizes.
struct Layout {
  int word;  // address and offset size
  uint64_t phoff, phentsize, phnum;
  // In a program header.
  uint64_t p_type, p_offset, p_vaddr, p_filesz;
  // A dynamic entry: tag and value, each `word` bytes.
};

// e_machine, the same in both classes.
constexpr uint64_t kMachineOffset = 18;

const Layout kElf32 = {4, 28, 42, 44, 0, 4, 8, 16};
const Layout kElf64 = {8, 32, 54, 56, 0, 8, 16, 32};

struct Segment {
  uint64_t type, offset, vaddr, filesz;
};

}  // namespace

ElfLinkage read_elf_linkage(const std::vector<unsigned char>& file) {
  ElfLinkage linkage;
  if (file.size() < EI_NIDENT || memcmp(file.data(), ELFMAG, SELFMAG) != 0) return linkage;
  const unsigned char elf_class = file[EI_CLASS];
  const unsigned char data = file[EI_DATA];
  if ((elf_class != ELFCLASS32 && elf_class != ELFCLASS64) ||
      (data != ELFDATA2LSB && data != ELFDATA2MSB))
    return linkage;
  const Layout& l = elf_class == ELFCLASS64 ? kElf64 : kElf32;
  Reader r(file, data == ELFDATA2LSB);
  // The program header count is the last header field read, so its two bytes bound the others as
  // well.
  if (!r.has(0, l.phnum + 2)) return linkage;
  linkage.bits = elf_class == ELFCLASS64 ? 64 : 32;
  linkage.big_endian = data == ELFDATA2MSB;
  linkage.machine = static_cast<uint16_t>(r.get(kMachineOffset, 2));
  const uint64_t phoff = r.get(l.phoff, l.word);
  const uint64_t entsize = r.get(l.phentsize, 2);
  const uint64_t count = r.get(l.phnum, 2);
  std::vector<Segment> segments;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t at = phoff + i * entsize;
    // An entry must reach the end of its file size field, the furthest one read: 16 + 4 = 20 bytes
    // for 32 bits, 32 + 8 = 40 for 64.
    if (!r.has(at, entsize) || entsize < l.p_filesz + l.word) return linkage;
    segments.push_back({r.get(at + l.p_type, 4), r.get(at + l.p_offset, l.word),
                        r.get(at + l.p_vaddr, l.word), r.get(at + l.p_filesz, l.word)});
  }
  // A virtual address inside a loaded segment, as a file offset.
  auto file_offset = [&](uint64_t vaddr, uint64_t* out) {
    for (const Segment& s : segments) {
      // Only bytes present in the file count. With vaddr 0x401000, offset 0x1000 and filesz 0x200,
      // address 0x401010 becomes offset 0x1010.
      if (s.type == PT_LOAD && vaddr >= s.vaddr && vaddr - s.vaddr < s.filesz) {
        *out = s.offset + (vaddr - s.vaddr);
        return true;
      }
    }
    return false;
  };
  for (const Segment& s : segments) {
    if (s.type == PT_INTERP) linkage.has_interpreter = true;
    if (s.type != PT_DYNAMIC || !r.has(s.offset, s.filesz)) continue;
    // Names are resolved after the whole table is read, because DT_STRTAB may follow the DT_NEEDED
    // entries that depend on it.
    std::vector<uint64_t> needed_offsets;
    uint64_t strtab = 0;
    bool have_strtab = false;
    for (uint64_t at = s.offset; at + 2 * l.word <= s.offset + s.filesz; at += 2 * l.word) {
      uint64_t tag = r.get(at, l.word), value = r.get(at + l.word, l.word);
      if (tag == DT_NULL) break;
      if (tag == DT_NEEDED) needed_offsets.push_back(value);
      if (tag == DT_STRTAB) have_strtab = file_offset(value, &strtab);
    }
    for (uint64_t name : needed_offsets) {
      // A library whose name cannot be found is still listed, as "?", so a dynamic program does
      // not look static.
      std::string text = "?";
      if (have_strtab && r.has(strtab + name, 1)) {
        text.clear();
        for (uint64_t p = strtab + name; p < file.size() && file[p] != 0; ++p)
          text.push_back(static_cast<char>(file[p]));
      }
      linkage.needed.push_back(text);
    }
  }
  linkage.valid = true;
  return linkage;
}

std::vector<std::string> markers_in(const std::vector<unsigned char>& file,
                                    const std::vector<std::string>& markers) {
  std::vector<std::string> found;
  for (const std::string& m : markers) {
    if (std::search(file.begin(), file.end(), m.begin(), m.end()) != file.end()) found.push_back(m);
  }
  return found;
}
