// What an ELF file says about how it is linked, read from its own headers so
// that the check needs no tool of the toolchain that built it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ElfLinkage {
  bool valid = false;               // an ELF file whose headers lie inside it
  int bits = 0;                     // 32 or 64 (its class)
  bool big_endian = false;          // its byte order
  uint16_t machine = 0;             // e_machine
  bool has_interpreter = false;     // a PT_INTERP segment: started by a dynamic loader
  std::vector<std::string> needed;  // its DT_NEEDED libraries
};

// 32- or 64-bit, either byte order.
ElfLinkage read_elf_linkage(const std::vector<unsigned char>& file);

// The texts of `markers` that occur anywhere in `file`.
std::vector<std::string> markers_in(const std::vector<unsigned char>& file,
                                    const std::vector<std::string>& markers);
