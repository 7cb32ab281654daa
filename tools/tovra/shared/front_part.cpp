/*
 * Recognises the program in front of an archive from a few header bytes and turns the result into
 * text for messages and listings. Identification goes from the weakest finding to the strongest:
 * data that starts with MZ counts as DOS until a PE signature is found where its header points.
 * Each check that fails returns what is known so far, so a cut-off header gives a less exact
 * answer and not an error. The machine tables link a header's number to a readable name and, for
 * some machines, to a target.
 */
#include "tovra/shared/front_part.h"

#include <stdio.h>
#include <string.h>

namespace {

// ELF identification and header fields.
constexpr int64_t kElfClass = 4;  // 1: 32-bit, 2: 64-bit
constexpr int64_t kElfData = 5;   // 1: little-endian, 2: big-endian
constexpr int64_t kElfMachine = 18;
constexpr int64_t kElfHeadSize = 20;
// DOS and PE headers.
constexpr int64_t kPeHeaderPointer = 0x3C;  // where a DOS header keeps the offset of a PE header
constexpr int64_t kPeMachine = 4;           // after the "PE\0\0" signature

struct Machine {
  uint16_t number;
  const char* name;
  const char* target;  // of a program for Linux (ELF) or Windows (PE), or empty
  int bits;            // of the ELF programs of that target
};

// Rows without a target still give the machine a readable name; their 0 bits never match a known
// class.
const Machine kElfMachines[] = {
    {62, "x86-64", "linux-x86_64", 64},
    {183, "AArch64", "linux-aarch64", 64},
    {40, "ARM", "linux-armhf", 32},
    {3, "i386", "linux-i386", 32},
    {22, "S/390", "linux-s390x", 64},
    {8, "MIPS", "", 0},
    {20, "PowerPC", "", 0},
    {21, "PowerPC64", "", 0},
    {243, "RISC-V", "", 0},
};

const Machine kPeMachines[] = {
    {0x8664, "x86-64", "windows-x86_64", 0},
    {0x014C, "i386", "", 0},
    {0xAA64, "ARM64", "", 0},
    {0x01C4, "ARM", "", 0},
};

// The table's length comes from its type; a number not listed gives nullptr, which callers turn
// into a numbered name.
template <size_t N>
const Machine* find_machine(const Machine (&table)[N], uint16_t number) {
  for (const Machine& m : table)
    if (m.number == number) return &m;
  return nullptr;
}

std::string unknown_machine(uint16_t number) {
  char text[32];
  snprintf(text, sizeof text, "machine %u", static_cast<unsigned>(number));
  return text;
}

FrontPart elf_front(const uint8_t* head) {
  FrontPart front;
  front.kind = FrontKind::kElf;
  // Any value but 2 counts as little-endian. The bytes 00 16 are machine 22 (S/390) in a
  // big-endian file, and 3E 00 are 62 (x86-64) in a little-endian one.
  bool big = head[kElfData] == 2;
  uint16_t number = big ? static_cast<uint16_t>(head[kElfMachine] << 8 | head[kElfMachine + 1])
                        : static_cast<uint16_t>(head[kElfMachine + 1] << 8 | head[kElfMachine]);
  const Machine* m = find_machine(kElfMachines, number);
  // An unknown class gives 0, which leaves the width out of the text.
  int bits = head[kElfClass] == 2 ? 64 : head[kElfClass] == 1 ? 32 : 0;
  if (bits != 0) front.machine = std::to_string(bits) + "-bit ";
  if (big) front.machine += "big-endian ";
  front.machine += m != nullptr ? m->name : unknown_machine(number);
  // One machine number stands for both classes of some machines (x86-64 and
  // its 32-bit form): a target is named only for the class it is built in.
  if (m != nullptr && m->bits == bits) front.target = m->target;
  return front;
}

}  // namespace

FrontPart identify_front_part(const ByteSource* source, int64_t size) {
  FrontPart front;
  uint8_t head[kElfHeadSize] = {};
  int64_t n = static_cast<int64_t>(source_read(source, 0, head, sizeof head));
  // The read may run on into the archive behind the front part; those bytes must not count as
  // header.
  if (n > size) n = size;
  if (n >= 4 && memcmp(head,
                       "\x7f"
                       "ELF",
                       4) == 0) {
    // The machine number ends at byte 20, so a shorter head is reported as ELF without a machine.
    if (n == kElfHeadSize) return elf_front(head);
    front.kind = FrontKind::kElf;
    return front;
  }
  if (n < 2 || head[0] != 'M' || head[1] != 'Z') return front;
  front.kind = FrontKind::kDos;
  uint8_t pointer[4] = {};
  if (kPeHeaderPointer + 4 > size || source_read(source, kPeHeaderPointer, pointer, 4) != 4)
    return front;
  // The top byte is widened before its shift, so offsets from 2 GiB up stay positive. The bytes 80
  // 00 00 00 give offset 128.
  int64_t pe = pointer[0] | pointer[1] << 8 | pointer[2] << 16 | int64_t{pointer[3]} << 24;
  uint8_t signature[6] = {};
  // Six bytes cover the four of the signature and the two of the machine number, and all must lie
  // within the front part.
  if (pe + 6 > size || source_read(source, pe, signature, 6) != 6 ||
      memcmp(signature, "PE\0\0", 4) != 0)
    return front;
  front.kind = FrontKind::kPe;
  // PE numbers are little-endian: 64 86 is 0x8664.
  uint16_t number = static_cast<uint16_t>(signature[kPeMachine] | signature[kPeMachine + 1] << 8);
  const Machine* m = find_machine(kPeMachines, number);
  front.machine = m != nullptr ? m->name : unknown_machine(number);
  if (m != nullptr) front.target = m->target;
  return front;
}

std::string describe_front_part(const FrontPart& front) {
  std::string machine = front.machine.empty() ? "" : " for " + front.machine;
  if (!front.target.empty()) machine += " (" + front.target + ")";
  switch (front.kind) {
    case FrontKind::kElf:
      return "an ELF program" + machine;
    case FrontKind::kPe:
      return "a PE (Windows) program" + machine;
    case FrontKind::kDos:
      return "a DOS (MZ) program";
    case FrontKind::kOther:
      break;
  }
  return "unknown data";
}

std::string front_part_in_listing(const FrontPart& front) {
  if (!front.target.empty()) return " for " + front.target;
  // Unknown data gets the extra words to read " with unknown data in front"; a known program needs
  // none.
  return " with " + describe_front_part(front) +
         (front.kind == FrontKind::kOther ? " in front" : "");
}

const char* front_kind_name(FrontKind kind) {
  switch (kind) {
    case FrontKind::kElf:
      return "ELF";
    case FrontKind::kPe:
      return "PE";
    case FrontKind::kDos:
      return "DOS";
    case FrontKind::kOther:
      break;
  }
  return "other";
}
