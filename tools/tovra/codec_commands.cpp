// `tovra decode` and `tovra encode`: one method's raw stream, file to file.
#include <stdio.h>

#include <fstream>
#include <vector>

#include "driver/cleanup.h"
#include "methods/encoders.h"
#include "methods/registry.h"
#include "tovra/archive_reader.h"
#include "tovra/commands.h"

// Matches the exact lower-case spelling; any other text, a number included, gives nullopt.
std::optional<int16_t> method_by_name(const std::string& name) {
  if (name == "stored") return kMethodStored;
  if (name == "sixpack") return kMethodSixpack;
  if (name == "rle1") return kMethodZeroEscapeRle;
  if (name == "rle2") return kMethodEscapeByteRle;
  return std::nullopt;
}

namespace {

struct CodecArgs {
  std::string method;
  std::string source;
  std::string destination;
};

// Takes the method as a number only, and returns 1 for a bad one before the destination is
// touched; otherwise the decoder's result is the return value.
int run_decode(const CodecArgs& args) {
  int method = 0;
  try {
    size_t used = 0;
    // Base 0 lets the prefix choose the radix, so "0x10" is 16 and "010" is 8. Text without a
    // number, or beyond int, throws into the catch below.
    method = std::stoi(args.method, &used, 0);
    // stoi stops at the first character it cannot use: "2x" gives 2 with used at 1, so the length
    // check rejects it. The range check keeps the later cast to int16_t lossless.
    if (used != args.method.size() || method < -32768 || method > 32767)
      throw std::invalid_argument("");
  } catch (const std::exception&) {
    fprintf(stderr, "tovra decode: METHOD must be a number from -32768 to 32767\n");
    return 1;
  }
  // A stream that stops the process must not leave half a destination behind.
  cleanup_watch_output(args.destination.c_str());
  int16_t result =
      decode_file(static_cast<int16_t>(method), args.source.c_str(), args.destination.c_str());
  cleanup_end_output();
  fflush(stdout);
  return result;
}

int run_encode(const CodecArgs& args) {
  std::optional<int16_t> method = method_by_name(args.method);
  // "stored" is a known name but is refused here like an unknown one. Testing for a value first
  // keeps the dereference valid.
  if (!method || *method == kMethodStored) {
    fprintf(stderr, "tovra encode: unknown method '%s'\n", args.method.c_str());
    return 1;
  }
  Bytes input;
  if (!read_whole_file(args.source, &input)) {
    fprintf(stderr, "tovra encode: cannot read %s\n", args.source.c_str());
    return 1;
  }
  std::vector<uint8_t> output;
  if (!encode_buffer(*method, input, &output)) {
    fprintf(stderr, "tovra encode: no encoder for method '%s'\n", args.method.c_str());
    return 1;
  }
  // Opening truncates the destination, so it waits until the input is read and encoded in memory;
  // a failure before this leaves an old file as it was.
  std::ofstream out(args.destination, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(output.data()),
            static_cast<std::streamsize>(output.size()));
  // Closing flushes the buffer, so the check after it also catches a write that fails only then.
  out.close();
  if (!out) {
    fprintf(stderr, "tovra encode: cannot write %s\n", args.destination.c_str());
    remove(args.destination.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void add_decode_command(CLI::App& app) {
  // The options refer to fields of this object and are filled in after the function returns; the
  // callback's shared copy keeps it alive.
  auto args = std::make_shared<CodecArgs>();
  CLI::App* cmd = app.add_subcommand(
      "decode", "Decode one method's raw stream (exit status: the decoder's result)");
  cmd->add_option("METHOD", args->method, "Method number, -2 to 6")->required();
  cmd->add_option("SOURCE", args->source, "The stream")->required();
  cmd->add_option("DESTINATION", args->destination, "The file to create")->required();
  cmd->callback([args] { throw CLI::RuntimeError(run_decode(*args)); });
}

void add_encode_command(CLI::App& app) {
  auto args = std::make_shared<CodecArgs>();
  CLI::App* cmd = app.add_subcommand("encode", "Write a raw stream of one method");
  cmd->add_option("METHOD", args->method, "sixpack, rle1 or rle2")->required();
  cmd->add_option("SOURCE", args->source, "The file to encode")->required();
  cmd->add_option("DESTINATION", args->destination, "The stream to write")->required();
  // The exception carries the return value out of parsing as the exit code, 0 for success
  // included.
  cmd->callback([args] { throw CLI::RuntimeError(run_encode(*args)); });
}
