// What a PE (Windows) program says about how it is linked, read from its own
// headers so that the check needs no tool of the toolchain that built it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct PeLinkage {
  bool valid = false;                // a PE file whose headers lie inside it
  uint16_t machine = 0;              // IMAGE_FILE_HEADER.Machine
  std::vector<std::string> imports;  // the DLLs of its import directory, in order
};

PeLinkage read_pe_linkage(const std::vector<unsigned char>& file);
