// `tovra extract FILE [PATTERN...]`: each selected member decoded into an
// exclusive temporary of the target directory (an unnamed file where the file
// system has them), checked as it is written, and given its name only when
// every check passed. A damaged body or a failed member never hides the good
// ones, and nothing of a failed member is left.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "archive/checksum.h"
#include "common/stream.h"
#include "tovra/commands.h"
#include "tovra/read/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/member_check.h"
#include "tovra/read/member_pump.h"
#include "tovra/read/member_walker.h"
#include "tovra/read/options.h"
#include "tovra/read/overwrite_question.h"
#include "tovra/read/pending_file.h"
#include "tovra/read/selection.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/progress.h"
#include "tovra/shared/signals.h"
#include "tovra/shared/usage.h"

namespace {

// A member's output goes to its pending file in blocks of this size.
constexpr size_t kWriteBuffer = 1 << 16;

// What a job made of a member: a verified pending file to put in place, a
// failure, or nothing (the member was not to be decoded).
struct Written {
  MemberEntry entry;
  std::string name;  // the output name
  MemberCheck check;
  std::shared_ptr<PendingFile> file;  // the output, not yet in place; nullptr when none
  int write_error = 0;                // errno when writing it failed
  std::string refusal;                // a member not decoded: why
  std::string refused_name;           // and its name as the line shows it
  bool unverifiable = false;          // no checksum of its own: the body's decides
};

// Nothing of the member's own says whether it is intact: no stored checksum,
// and, compressed, no content checksum either.
bool lacks_own_checks(const MemberFields& f) {
  return f.check_stored == 0 && (f.is_stored() || f.check_content == 0);
}

constexpr const char kUnverifiable[] =
    "skipped: it has no checksum of its own and the body checksum does not match";

// A member refused before it is decoded; its line comes in archive order.
Written refused(const MemberEntry& entry, const std::string& shown, const std::string& reason) {
  Written w;
  w.entry = entry;
  w.refused_name = shown;
  w.refusal = reason;
  return w;
}

// The output buffer of a thread, made once for all the members it writes.
uint8_t* thread_write_buffer() {
  thread_local std::unique_ptr<uint8_t[]> buffer;
  if (buffer == nullptr) buffer = std::make_unique<uint8_t[]>(kWriteBuffer);
  return buffer.get();
}

// Decodes the member into a pending file of the target directory.
Written write_member(int directory, bool unnamed, const MemberEntry& entry, const std::string& name,
                     InStream* data) {
  Written w;
  w.entry = entry;
  w.name = name;
  w.unverifiable = lacks_own_checks(entry.fields);
  w.file = std::make_shared<PendingFile>();
  if (!w.file->create(directory, unnamed)) {
    w.write_error = errno;
    w.file.reset();
    return w;
  }
  DescriptorOutStream writer;
  descriptor_out_init(&writer, w.file->fd(), thread_write_buffer(), kWriteBuffer);
  w.check = check_member(entry.fields, data, &writer.out);
  bool written = descriptor_out_finish(&writer);
  int error = writer.error;
  if (!w.file->close_file() && written) written = false, error = errno;
  if (!written) w.write_error = error != 0 ? error : EIO;
  if (!written || !w.check.ok) w.file.reset();  // nothing of it stays
  return w;
}

// Streams the member to standard output as it is decoded.
Written print_member(const MemberEntry& entry, const std::string& name, InStream* data, FILE* out) {
  Written w;
  w.entry = entry;
  w.name = name;
  w.unverifiable = lacks_own_checks(entry.fields);
  auto writer = std::make_unique<FileOutStream>();
  file_out_init(writer.get(), out);
  w.check = check_member(entry.fields, data, &writer->out);
  if (!file_out_finish(writer.get()) || fflush(out) != 0)
    w.write_error = writer->write_error != 0 ? writer->write_error : errno;
  return w;
}

class Extraction {
 public:
  Extraction(const ExtractOptions& options, FILE* out)
      : options_(options), out_(out), selection_(options.patterns, options.excludes) {}
  ~Extraction() {
    if (directory_ >= 0) close(directory_);
  }
  int run();

 private:
  // Opens the target directory, creating it where missing: when the first
  // member is to be written into it.
  bool open_directory();
  void remove_unused_directories();
  // Settles how existing files are met: the question at a terminal, else
  // nothing replaced unless -o says so.
  void prepare();
  MemberJob<Written> plan(const MemberEntry& entry);
  // The body's verdict, before the first member is put in place (a member
  // without checks of its own depends on it).
  void learn_body(bool fails);
  // A member's result in archive order: its line, and its file put in place.
  void process(Written w);
  int summary(const PumpEnd& end);
  // A line about one member, on the output (standard error with -c).
  void say(const std::string& line);
  // A member that failed or was left out: "tovra extract: FILE: NAME: reason"
  // on standard error.
  void fail(const std::string& shown, const std::string& reason);
  void finish_member(Written w);
  void replace(Written* w);
  // The member is in place under its name.
  void placed(const std::string& shown);
  // Removes what a member left pending, if anything.
  void discard(Written* w);
  // The path of an output as messages give it.
  std::string target(const std::string& shown) const;

  const ExtractOptions& options_;
  FILE* out_;
  MemberSelection selection_;
  ArchiveInput input_;
  std::unique_ptr<ProgressLine> progress_;
  uint64_t done_ = 0;    // bytes of the body behind the last member taken
  std::string at_work_;  // the last member taken, as the progress line shows it
  int directory_ = -1;
  bool unnamed_ = false;  // members are written as unnamed files of the directory
  Overwrite overwrite_ = Overwrite::kAsk;
  std::unique_ptr<OverwriteQuestion> question_;
  bool body_failed_ = false;
  bool failed_ = false;
  bool stopped_ = false;  // a write failed: the disk stays full, nothing more is written
  int64_t kept_ = 0;
  int64_t selected_ = 0;
  int64_t placed_ = 0;
  std::vector<std::string> created_;  // directories this run made, outermost first
};

bool Extraction::open_directory() {
  const std::string& dir = options_.directory;
  // Created with its parents when missing; what this run created goes again
  // when nothing came to be written into it.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0777) == 0) {
      created_.push_back(part);
    } else if (errno != EEXIST) {
      cli_error("extract", part + ": " + error_text(errno));
      return false;
    }
  }
  directory_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) {
    cli_error("extract", dir + ": " + error_text(errno));
    return false;
  }
  unnamed_ = PendingFile::unnamed_files_work(directory_);
  return true;
}

void Extraction::remove_unused_directories() {
  if (placed_ > 0) return;
  // rmdir takes only an empty directory: nothing of anybody's goes with it.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) rmdir(it->c_str());
}

void Extraction::say(const std::string& line) {
  if (options_.to_stdout) {
    cli_error("extract", line);
  } else {
    fprintf(out_, "%s\n", line.c_str());
    fflush(out_);  // a line per member as it is done, also into a pipe
  }
}

void Extraction::fail(const std::string& shown, const std::string& reason) {
  cli_error("extract", input_.name + ": " + shown + ": " + reason);
  failed_ = true;
}

std::string Extraction::target(const std::string& shown) const {
  return options_.directory == "." ? shown : options_.directory + "/" + shown;
}

// Puts a verified member in place of what stands at the name, never
// through it: a link is replaced, a directory, FIFO or device refused.
void Extraction::replace(Written* w) {
  std::string shown = display_text(w->name);
  // Nothing at the name, the common case: in place at once, without a look.
  if (w->file->place_new(w->name)) {
    placed(shown);
    return;
  }
  if (errno != EEXIST) {
    cli_error("extract", target(shown) + ": " + error_text(errno));
    failed_ = true;
    return;
  }
  struct stat info;
  bool exists = fstatat(directory_, w->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    fail(shown, S_ISDIR(info.st_mode)
                    ? "a directory stands at that name"
                    : "a special file (FIFO, socket or device) stands at that name");
    return;
  }
  if (exists && info.st_dev == input_.device && info.st_ino == input_.inode) {
    fail(shown, "it would replace the archive being read");
    return;
  }
  if (exists) {
    Overwrite answer = overwrite_;
    if (answer == Overwrite::kAsk) answer = question_->ask(shown);
    if (question_ != nullptr && question_->all()) overwrite_ = Overwrite::kAlways;
    if (question_ != nullptr && question_->none()) overwrite_ = Overwrite::kNever;
    if (answer != Overwrite::kAlways) {
      ++kept_;
      if (!options_.quiet) say("kept " + shown + " (it exists)");
      return;
    }
  }
  if (!w->file->replace(w->name)) {
    cli_error("extract", target(shown) + ": " + error_text(errno));
    failed_ = true;
    return;
  }
  placed(shown);
}

void Extraction::placed(const std::string& shown) {
  ++placed_;
  if (!options_.quiet) say("extracted " + shown);
}

void Extraction::finish_member(Written w) {
  std::string shown = display_text(w.name);
  if (!w.refusal.empty()) {
    fail(w.refused_name, w.refusal);
  } else if (w.write_error != 0) {
    std::string where = options_.to_stdout ? std::string("standard output") : target(shown);
    cli_error("extract", where + ": " + error_text(w.write_error));
    failed_ = true;
    stopped_ = true;
  } else if (!w.check.ok) {
    fail(shown, w.check.reason);
  } else if (!options_.to_stdout) {
    replace(&w);
  }
  discard(&w);
}

void Extraction::discard(Written* w) { w->file.reset(); }

void Extraction::prepare() {
  overwrite_ = options_.overwrite;
  if (overwrite_ == Overwrite::kAsk && !options_.to_stdout) {
    question_ = OverwriteQuestion::open_terminal();
    if (question_ == nullptr) overwrite_ = Overwrite::kNever;  // no terminal: nothing is replaced
  }
}

void Extraction::learn_body(bool fails) {
  body_failed_ = fails;
  if (body_failed_)
    cli_error("extract", input_.name +
                             ": the body checksum does not match; members that cannot be "
                             "verified by checksums of their own are not extracted (--force "
                             "extracts them)");
}

MemberJob<Written> Extraction::plan(const MemberEntry& entry) {
  std::string name = output_file_name(entry.dos_name, options_.names, options_.lowercase);
  if (!selection_.selects(entry)) return {};
  ++selected_;
  if (!options_.to_stdout && (name.empty() || name == "." || name == "..")) {
    std::string shown = display_text(entry.stored_name);
    return {[entry, shown](InStream*) {
              return refused(entry, shown, "it gives no file name to extract as");
            },
            false};
  }
  if (options_.to_stdout && body_failed_ && lacks_own_checks(entry.fields) && !options_.force) {
    std::string shown = display_text(name);
    return {[entry, shown](InStream*) { return refused(entry, shown, kUnverifiable); }, false};
  }
  if (options_.to_stdout)
    return {[entry, name](InStream* data) { return print_member(entry, name, data, stdout); }};
  if (directory_ < 0 && !open_directory()) {
    failed_ = stopped_ = true;
    return {};
  }
  int dir = directory_;
  bool unnamed = unnamed_;
  return {[dir, unnamed, entry, name](InStream* data) {
    return write_member(dir, unnamed, entry, name, data);
  }};
}

void Extraction::process(Written w) {
  progress_->clear();
  if (w.unverifiable && body_failed_ && !options_.force && !options_.to_stdout) {
    discard(&w);
    w = refused(w.entry, display_text(w.name), kUnverifiable);
  }
  done_ = static_cast<uint64_t>(w.entry.data_offset + w.entry.fields.stored_size -
                                input_.extent.body_begin);
  at_work_ = display_text(w.name);
  if (stopped_)
    discard(&w);  // after a failed write nothing more is put in place
  else
    finish_member(std::move(w));
  progress_->set(done_, at_work_);
}

int Extraction::summary(const PumpEnd& end) {
  progress_->clear();
  if (!end.damage.empty()) {
    cli_error("extract", input_.name + ": " + end.damage);
    failed_ = true;
  }
  if (!end.solid_ok) {
    cli_error("extract", input_.name + ": the solid body does not decode: " + end.solid_reason);
    failed_ = true;
  }
  if (kept_ > 0 && !options_.quiet && options_.overwrite == Overwrite::kAsk && question_ == nullptr)
    cli_error("extract", std::to_string(kept_) + " existing file" + (kept_ == 1 ? "" : "s") +
                             " kept; -o overwrites existing files");
  remove_unused_directories();
  int unmatched = selection_.report_unmatched("extract", input_.name);
  if (selected_ == 0 && !stopped_ && unmatched == 0) {
    cli_error("extract", input_.name + ": " + selection_.nothing_selected());
    return kExitFailed;
  }
  return failed_ || body_failed_ || unmatched > 0 || selected_ == 0 ? kExitFailed : kExitOk;
}

int Extraction::run() {
  if (int code = open_archive_input("extract", options_.file, &input_)) return code;
  prepare();
  progress_ = std::make_unique<ProgressLine>(options_.quiet || options_.to_stdout,
                                             static_cast<uint64_t>(input_.body_size()));
  // On standard output nothing can be taken back: the verdict comes first.
  MemberPump<Written> pump(
      input_, options_.jobs, !options_.to_stdout,
      options_.to_stdout ? BodyVerdict::kBeforeMembers : BodyVerdict::kBeforeResults);
  PumpHooks<Written> hooks;
  hooks.plan = [this](const MemberEntry& entry) { return plan(entry); };
  hooks.done = [this](Written w) { process(std::move(w)); };
  hooks.body = [this](bool fails) {
    progress_->clear();
    learn_body(fails);
  };
  hooks.waiting = [this](const MemberEntry& latest) {
    if (!progress_->enabled()) return;
    std::string name = output_file_name(latest.dos_name, options_.names, options_.lowercase);
    progress_->set(static_cast<uint64_t>(latest.data_offset - input_.extent.body_begin),
                   display_text(name));
  };
  hooks.write_failed = [](const Written& w) { return w.write_error != 0; };
  hooks.stop = [this] { return stopped_; };
  pump.run(hooks);
  return summary(pump.end());
}

}  // namespace

int run_extract(const ExtractOptions& options, FILE* out) {
  Extraction extraction(options, out);
  return extraction.run();
}

void add_extract_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<ExtractOptions>();
  CLI::App* cmd = add_archive_command(app, "extract", "Extract members into a directory", &o->file);
  cmd->add_option("PATTERN", o->patterns, "Members to extract (shell patterns; default: all)");
  cmd->add_option("-d,-C,--directory", o->directory,
                  "Directory to extract into, created if missing (default: .)")
      ->type_name("DIR");
  auto* always = cmd->add_flag_callback(
      "-o,--overwrite", [o] { o->overwrite = Overwrite::kAlways; },
      "Overwrite existing files without asking");
  auto* never = cmd->add_flag_callback(
      "-n,--no-overwrite", [o] { o->overwrite = Overwrite::kNever; },
      "Never overwrite existing files");
  always->excludes(never);
  add_exclude_option(cmd, &o->excludes, "Members not to extract (shell patterns)");
  cmd->add_flag("-c,--stdout", o->to_stdout,
                "Write the members' contents to standard output, nothing else on it");
  cmd->add_flag("-q,--quiet", o->quiet, "Only errors; no progress");
  take_choices(
      cmd->add_option_function<std::string>(
          "--names",
          [o](const std::string& v) {
            o->names = v == "utf8"    ? NameEncoding::kUtf8
                       : v == "cp437" ? NameEncoding::kCp437
                                      : NameEncoding::kRaw;
          },
          "How names are decoded: utf8, cp437 or raw (default: UTF-8 when valid, else code page "
          "437)"),
      "--names", {"utf8", "cp437", "raw"});
  cmd->add_flag("--lowercase", o->lowercase, "All-capital DOS names in lower case");
  cmd->add_flag("--force", o->force,
                "When the body checksum fails, also extract members without checksums of their "
                "own");
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] {
    *chosen = [o] {
      if (o->to_stdout && !standard_output_open("extract")) return kExitFailed;
      return run_extract(*o, stdout);
    };
  });
}
