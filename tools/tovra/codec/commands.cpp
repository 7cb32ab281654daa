// `tovra decode` and `tovra encode`: one method's raw stream, file to file
// ("-" for standard input or output); the method by name or by number.
#include "tovra/commands.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/console.h"
#include "methods/best_encoders.h"
#include "methods/encoders.h"
#include "methods/method_table.h"
#include "tovra/shared/best_option.h"
#include "tovra/shared/decode_words.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/file_source.h"
#include "tovra/shared/files.h"
#include "tovra/shared/method_names.h"
#include "tovra/shared/output_file.h"
#include "tovra/shared/spool.h"

namespace {

struct CodecArgs {
  std::string method;
  std::string source;
  std::string destination;
  bool best = false;  // encode: the searching encoder
};

// The method, or a usage error that lists the names.
const MethodInfo* method_or_usage(const char* command, const std::string& text, bool encodable) {
  const MethodInfo* m = parse_method(text);
  if (m == nullptr || (!encodable && decodable_method(m->number) == nullptr) ||
      (encodable && find_encoder(m->number) == nullptr)) {
    cli_error(command, "unknown method '" + text + "' (methods: " + method_names(encodable) +
                           (encodable ? "" : "; or a number") + ")");
    return nullptr;
  }
  return m;
}

// True, once told, when the destination is the file the source is.
bool is_source_itself(const char* command, const std::string& destination,
                      const struct stat& source) {
  if (destination == "-" || !OutputFile::same_file(destination, source)) return false;
  cli_error(command, destination + ": it is the source itself");
  return true;
}

int run_decode(const CodecArgs& args) {
  const MethodInfo* method = method_or_usage("decode", args.method, false);
  if (method == nullptr) return kExitUsage;
  if (args.destination == "-" && !standard_output_open("decode")) return kExitFailed;
  int fd = open_input_path(args.source);
  if (fd < 0) {
    int open_error = errno;
    cli_error("decode", args.source + ": " + error_text(open_error));
    return kExitFailed;
  }
  struct stat info;
  bool known = fstat(fd, &info) == 0;
  if (known && is_source_itself("decode", args.destination, info)) {
    close(fd);
    return kExitFailed;
  }
  FILE* in_file = fdopen(fd, "rb");
  std::string error;
  OutputFile out;
  if (!out.open(args.destination, &error)) {
    fclose(in_file);
    cli_error("decode", args.destination + ": " + error);
    return kExitFailed;
  }
  auto in = std::make_unique<FileInStream>();
  file_in_init(in.get(), in_file);
  // Progress marks go nowhere; what went wrong goes to standard error, as the
  // program would print it.
  const Console console = silent_console();
  int64_t size = known ? info.st_size : 0;
  DecodeResult result = method->core(&console, &in->in, size, out.stream());
  fclose(in_file);
  // The program's own line for what went wrong; a failure without words
  // (a wrapper too short for its method word, or naming a method without a
  // decoder) gets one of the CLI's.
  std::string line = decode_line(result);
  if (line.empty() && result.status != kDecodeDone)
    cli_error("decode", args.source + ": it does not decode");
  fputs(line.c_str(), stderr);
  // A failed decode leaves no destination (and an old file as it was).
  if (result.status != kDecodeDone) return kExitFailed;
  if (!out.commit(0666, &error)) {
    cli_error("decode", args.destination + ": " + error);
    return kExitFailed;
  }
  return kExitOk;
}

// The source as a file that can be read twice (method 2 reads it once to
// choose its escape byte): a file as it is, a pipe or a terminal copied into
// a private temporary first; never the destination itself. Its descriptor
// and size, or -1 once the failure is told.
int open_encode_source(const std::string& source, const std::string& destination, int64_t* size) {
  int fd = open_input_path(source);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    int open_error = errno;
    if (fd >= 0) close(fd);
    cli_error("encode", source + ": " + error_text(open_error));
    return -1;
  }
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    cli_error("encode", source + ": " + error_text(EISDIR));
    return -1;
  }
  if (is_source_itself("encode", destination, info)) {
    close(fd);
    return -1;
  }
  if (S_ISREG(info.st_mode) && lseek(fd, 0, SEEK_CUR) >= 0) {
    *size = info.st_size;
    return fd;
  }
  std::string error;
  int spooled = spool_stream(fd, temporary_directory(), size, &error);
  close(fd);
  if (spooled < 0) cli_error("encode", (source == "-" ? "standard input" : source) + ": " + error);
  return spooled;
}

// Read as a stream, so that memory stays small whatever the source's size.
int run_encode(const CodecArgs& args) {
  const MethodInfo* method = method_or_usage("encode", args.method, true);
  if (method == nullptr) return kExitUsage;
  if (args.best && find_best_encoder(method->number) == nullptr) {
    cli_error("encode", best_rule(method->cli_name));
    return kExitUsage;
  }
  if (args.destination == "-" && !standard_output_open("encode")) return kExitFailed;
  int64_t size = 0;
  int fd = open_encode_source(args.source, args.destination, &size);
  if (fd < 0) return kExitFailed;
  auto source = std::make_unique<FileSource>(fd, size);
  std::string error;
  OutputFile out;
  if (!out.open(args.destination, &error)) {
    close(fd);
    cli_error("encode", args.destination + ": " + error);
    return kExitFailed;
  }
  bool encoded = choose_encoder(method->number, args.best)(&source->input, out.stream());
  close(fd);
  // A failed encode leaves no destination (and an old file as it was).
  if (source->error != 0 || source->shrank || !encoded) {
    cli_error("encode", args.source + ": " +
                            (source->error != 0 ? error_text(source->error)
                             : source->shrank   ? "it became shorter while it was read"
                                                : "out of memory"));
    return kExitFailed;
  }
  if (!out.commit(0666, &error)) {
    cli_error("encode", args.destination + ": " + error);
    return kExitFailed;
  }
  return kExitOk;
}

CLI::App* codec_command(CLI::App& app, const char* name, const char* help, CodecArgs* args,
                        const char* method_help) {
  CLI::App* cmd = app.add_subcommand(name, help);
  cmd->add_option("METHOD", args->method, method_help)->required();
  cmd->add_option("SOURCE", args->source, "The file to read (- for standard input)")->required();
  cmd->add_option("DESTINATION", args->destination, "The file to write (- for standard output)")
      ->required();
  return cmd;
}

}  // namespace

void add_codec_commands(CLI::App& app, Command* chosen) {
  auto decode = std::make_shared<CodecArgs>();
  codec_command(app, "decode", "Decode one method's raw stream", decode.get(),
                ("Method by name or number (" + method_names(false) + ")").c_str())
      ->callback([decode, chosen] { *chosen = [decode] { return run_decode(*decode); }; });
  auto encode = std::make_shared<CodecArgs>();
  CLI::App* encoder =
      codec_command(app, "encode", "Write one method's raw stream", encode.get(),
                    ("Method by name or number (" + method_names(true) + ")").c_str());
  encoder->add_flag("--best", encode->best,
                    "Search hard for the smallest stream (" + best_encoder_names() + ")");
  encoder->callback([encode, chosen] { *chosen = [encode] { return run_encode(*encode); }; });
}
