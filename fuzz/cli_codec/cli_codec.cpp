// `tovra decode` and `tovra encode`, file to file, run in process through the
// CLI's own command line.
//
// The first byte steers: bit 0 encode (else decode), bits 1-4 the method
// (one without a decoder or an encoder among them; for encode bits 1-2, and
// bit 3 --best), bit 5 the method by number (else by name), bits 6-7 what
// stands at the destination: nothing, a file of the user's, a link to one, or
// the source itself. The rest is the source.
//
// decode ends with 0 exactly when the method's core decodes the source in
// memory, and its destination then is a regular file holding that output;
// with 1 it leaves what stood there as it was. encode succeeds, with the
// in-memory encoder's stream (the searching one with --best), which decode
// turns back into the source. A
// link at the destination is replaced, and the file it names never touched; a
// destination that is the source is refused with 1 and the source kept; an
// unknown method, or --best beside a method without a searching encoder, is
// a usage error (3) that writes nothing. No temporary is
// left beside the destination. Sources whose output passes kOutputCap are
// passed over, as are window and history streams that announce more than
// kMaxCount bytes, so that a few bytes cannot make the target slow.
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "common/console.h"
#include "common/stream.h"
#include "methods/best_encoders.h"
#include "methods/encoder_input.h"
#include "methods/method_table.h"

const char kFuzzTarget[] = "cli_codec";

namespace {

constexpr size_t kOutputCap = 1 << 22;
constexpr uint32_t kMaxCount = 1 << 20;
constexpr int kWordSize = 4;  // the ANALYZE wrapper's method word

struct MethodChoice {
  const char* name;
  const char* number;
  int16_t method;  // kMethodStored: no decoder, or no encoder
};

const MethodChoice kDecoders[] = {
    {"sixpack", "0", kMethodSixpack},
    {"rle1", "1", kMethodZeroEscapeRle},
    {"rle2", "2", kMethodEscapeByteRle},
    {"window", "3", kMethodWindow},
    {"history", "4", kMethodHistory},
    {"literal-history", "5", kMethodLiteralHistory},
    {"coded-window", "6", kMethodCodedWindow},
    {"analyze", "-2", kMethodAnalyze},
    {"stored", "7", kMethodStored},
};
const MethodChoice kEncoders[] = {
    {"sixpack", "0", kMethodSixpack},
    {"rle1", "1", kMethodZeroEscapeRle},
    {"rle2", "2", kMethodEscapeByteRle},
    {"window", "3", kMethodStored},
};

enum class Destination { kNone, kUserFile, kLinkToUserFile, kSource };

const char kUserContent[] = "a file of the user's\n";

std::string scratch, source, destination, user_file, back;

void set_up() {
  scratch = make_scratch("tovra-fuzz-codec");
  setenv("TMPDIR", scratch.c_str(), 1);
  source = scratch + "/source";
  destination = scratch + "/destination";
  user_file = scratch + "/user-file";
  back = scratch + "/back";
  atexit([] { remove_tree(scratch); });
}

void clear_scratch() {
  for (const std::string& name : names_in(scratch)) remove_tree(scratch + "/" + name);
}

uint32_t big_endian_32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Whether the stream announces more output than the target decodes: the
// byte count of a window or history header, behind any ANALYZE words.
bool announces_too_much(int16_t method, const uint8_t* data, size_t size) {
  while (method == kMethodAnalyze && size >= static_cast<size_t>(kWordSize)) {
    method = static_cast<int16_t>(data[0] | data[1] << 8);
    data += kWordSize;
    size -= kWordSize;
  }
  bool counted = method >= kMethodWindow && method <= kMethodCodedWindow;
  return counted && size >= 4 && big_endian_32(data) > kMaxCount;
}

struct Decoded {
  int16_t status;
  std::string bytes;
  bool capped;
};

Decoded decode_in_memory(int16_t method, const std::string& stream) {
  static const Console silent = silent_console();
  MemoryInStream in;
  memory_in_init(&in, reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
  MemoryOutStream out;
  memory_out_init(&out, kOutputCap);
  Decoded d;
  d.status =
      decode_stream(&silent, method, &in.in, static_cast<int64_t>(stream.size()), &out.out).status;
  d.bytes.assign(reinterpret_cast<const char*>(out.data), memory_out_size(&out));
  d.capped = out.dropped > 0 || memory_out_size(&out) == kOutputCap;
  memory_out_release(&out);
  return d;
}

// Puts what the input asks for at the destination; the path to name as it.
std::string prepare(Destination at) {
  switch (at) {
    case Destination::kNone:
      break;
    case Destination::kUserFile:
      write_file(destination, kUserContent);
      break;
    case Destination::kLinkToUserFile:
      write_file(user_file, kUserContent);
      require(symlink("user-file", destination.c_str()) == 0, "cannot make a link");
      break;
    case Destination::kSource:
      return source;
  }
  return destination;
}

bool is_link_to_user_file() {
  char target[64];
  ssize_t n = readlink(destination.c_str(), target, sizeof target);
  return n == 9 && std::string(target, 9) == "user-file";
}

// The destination as it stood before a command that must not touch it.
void require_untouched(Destination at, const std::string& stream) {
  std::string content;
  switch (at) {
    case Destination::kNone:
      require(access(destination.c_str(), F_OK) != 0, "a failure left a destination");
      break;
    case Destination::kUserFile:
      require(read_file(destination, &content) && content == kUserContent,
              "a failure changed the file at the destination");
      break;
    case Destination::kLinkToUserFile:
      require(is_link_to_user_file(), "a failure replaced the link at the destination");
      break;
    case Destination::kSource:
      require(read_file(source, &content) && content == stream, "the source was changed");
      break;
  }
  if (at == Destination::kLinkToUserFile || access(user_file.c_str(), F_OK) == 0)
    require(read_file(user_file, &content) && content == kUserContent,
            "the file a link names was changed");
}

// The destination holds `expected`, as a regular file in place of whatever
// stood there.
void require_delivered(const std::string& expected) {
  struct stat info;
  std::string content;
  require(lstat(destination.c_str(), &info) == 0 && S_ISREG(info.st_mode),
          "the destination is no regular file");
  require(read_file(destination, &content) && content == expected,
          "the destination's bytes differ");
  if (access(user_file.c_str(), F_OK) == 0)
    require(read_file(user_file, &content) && content == kUserContent,
            "the file a link named was changed");
}

// Nothing in the scratch directory but the files named.
void require_only(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  require(names_in(scratch) == names, "a temporary, or another file, left in the directory");
}

std::vector<std::string> present_names(Destination at, bool delivered) {
  std::vector<std::string> names{"source"};
  if (at == Destination::kUserFile || at == Destination::kLinkToUserFile || delivered)
    names.push_back("destination");
  if (at == Destination::kLinkToUserFile) names.push_back("user-file");
  return names;
}

int codec(const char* command, const MethodChoice& m, bool by_number, bool best,
          const std::string& from, const std::string& to) {
  std::vector<std::string> args{command};
  if (best) args.push_back("--best");
  args.insert(args.end(), {"--", by_number ? m.number : m.name, from, to});
  return run_command_line(add_codec_commands, args);
}

void run_decode(const MethodChoice& m, bool by_number, Destination at, const std::string& stream) {
  if (announces_too_much(m.method, reinterpret_cast<const uint8_t*>(stream.data()), stream.size()))
    return;
  Decoded expected = decode_in_memory(m.method, stream);
  if (expected.capped) return;
  const std::string to = prepare(at);
  const int code = codec("decode", m, by_number, false, source, to);
  if (m.method == kMethodStored) {
    require(code == 3, "decode: a method without a decoder is no usage error");
  } else if (at == Destination::kSource) {
    require(code == 1, "decode: a destination that is the source was not refused");
  } else {
    require(code == 0 || code == 1, "decode: exit code");
    require((code == 0) == (expected.status == kDecodeDone),
            "decode: the command and the method's core disagree");
  }
  if (code == 0)
    require_delivered(expected.bytes);
  else
    require_untouched(at, stream);
  require_only(present_names(at, code == 0));
}

void run_encode(const MethodChoice& m, bool by_number, bool best, Destination at,
                const std::string& input) {
  const std::string to = prepare(at);
  const int code = codec("encode", m, by_number, best, source, to);
  if (m.method == kMethodStored || (best && find_best_encoder(m.method) == nullptr)) {
    require(code == 3, "encode: a method without an encoder is no usage error");
  } else if (at == Destination::kSource) {
    require(code == 1, "encode: a destination that is the source was not refused");
  } else {
    require(code == 0, "encode failed");
  }
  if (code != 0) {
    require_untouched(at, input);
    require_only(present_names(at, false));
    return;
  }
  std::vector<uint8_t> stream;
  require(encode_vector(choose_encoder(m.method, best),
                        std::vector<uint8_t>(input.begin(), input.end()), &stream),
          "the in-memory encoder failed");
  require_delivered(std::string(stream.begin(), stream.end()));
  require_only(present_names(at, true));
  require(codec("decode", m, by_number, false, destination, back) == 0,
          "the encoded stream does not decode");
  std::string decoded;
  require(read_file(back, &decoded) && decoded == input, "encode then decode gives other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (scratch.empty()) set_up();
  const uint8_t steer = data[0];
  const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
  write_file(source, payload);
  const bool encode = (steer & 1) != 0;
  const unsigned choice = (steer >> 1) & 0x0f;
  const bool by_number = (steer & 0x20) != 0;
  const auto at = static_cast<Destination>(steer >> 6);
  if (encode)
    run_encode(kEncoders[choice & 3], by_number, (choice & 4) != 0, at, payload);
  else
    run_decode(kDecoders[choice % (sizeof kDecoders / sizeof *kDecoders)], by_number, at, payload);
  clear_scratch();
  return 0;
}
