// A run of the program in process with its console captured: what the
// program's functions and the decoders' file entries take.
#pragma once

#include <memory>
#include <string>

#include "sfx/run_context.h"
#include "support/console_capture.h"

class CapturedRun {
 public:
  // `keys` as for ConsoleCapture.
  explicit CapturedRun(std::string keys = "");
  CapturedRun(const CapturedRun&) = delete;
  CapturedRun& operator=(const CapturedRun&) = delete;

  // On the heap: the run's file entries point back into it.
  RunContext* run() { return run_.get(); }
  const FileEnv* env() const { return &run_->file_env; }
  const Console* console() const { return &run_->console; }
  const std::string& out() const { return capture_.out(); }
  const std::string& err() const { return capture_.err(); }
  int flushes() const { return capture_.flushes(); }

 private:
  ConsoleCapture capture_;
  std::unique_ptr<RunContext> run_;
};
