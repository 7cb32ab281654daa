// `tovra list`, `test`, `extract` and `info` as functions of their options,
// so that tests and fuzzers can run them in process.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "tovra/shared/names.h"

struct ListOptions {
  std::string file;
  std::vector<std::string> patterns;
  std::vector<std::string> excludes;
  bool verbose = false;
  bool names_only = false;  // -1
  bool nul = false;         // -0: names separated by NUL
  bool json = false;
  bool test = false;  // each member decoded: its verdict and decoded size
  unsigned jobs = 0;
};
int run_list(const ListOptions& options, FILE* out);

struct TestOptions {
  std::string file;
  std::vector<std::string> patterns;
  std::vector<std::string> excludes;
  bool quiet = false;
  unsigned jobs = 0;
};
int run_test(const TestOptions& options, FILE* out);

enum class Overwrite : uint8_t { kAsk, kAlways, kNever };

struct ExtractOptions {
  std::string file;
  std::vector<std::string> patterns;
  std::vector<std::string> excludes;
  std::string directory = ".";
  Overwrite overwrite = Overwrite::kAsk;
  bool to_stdout = false;
  bool quiet = false;
  NameEncoding names = NameEncoding::kAuto;
  bool lowercase = false;
  bool force = false;
  unsigned jobs = 0;
};
int run_extract(const ExtractOptions& options, FILE* out);

int run_info(const std::string& file, FILE* out);
