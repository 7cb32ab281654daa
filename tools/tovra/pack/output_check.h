// What `pack` refuses about its output before anything is written: a
// terminal, a directory or block device, one of the files to pack, and an
// existing file that is not a TOVRA file (forgetting the output's name must
// not turn the first file into an archive), unless --force.
#pragma once

#include <string>
#include <vector>

#include "tovra/pack/member_list.h"

// Each refusal is one line ("OUTPUT: reason") added to `refusals`.
void check_output(const std::string& output, const MemberList& files, bool force,
                  std::vector<std::string>* refusals);
