/*
 * Sets up a run context on the heap around a capturing console.
 */
#include "support/captured_run.h"

#include "sfx/file_env.h"

CapturedRun::CapturedRun(std::string keys)
    : capture_(std::move(keys)), run_(std::make_unique<RunContext>()) {
  run_context_init(run_.get(), *capture_.console());
}
