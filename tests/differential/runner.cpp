#include "runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <limits>

namespace {

CaseRecord run_one(const Harness& h, const CaseRef& c) {
  return c.kind == 'S' ? run_sfx_case(h, c.index) : run_pack_case(h, c.index);
}

// Worker `w` of `jobs` runs every case whose position is w modulo jobs and
// writes their lines, whole, to `path`.
int work(const Harness& h, const std::vector<CaseRef>& cases, int w, int jobs,
         const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (size_t i = static_cast<size_t>(w); i < cases.size(); i += static_cast<size_t>(jobs))
    out << format_case(run_one(h, cases[i]), std::numeric_limits<size_t>::max()) << "\n";
  out.flush();
  return out ? 0 : 1;
}

}  // namespace

bool run_cases(const Harness& h, const std::vector<CaseRef>& cases, int jobs,
               std::vector<CaseRecord>* records, std::string* error) {
  records->assign(cases.size(), CaseRecord());
  if (jobs <= 1) {
    for (size_t i = 0; i < cases.size(); ++i) (*records)[i] = run_one(h, cases[i]);
    return true;
  }
  std::vector<pid_t> workers;
  for (int w = 0; w < jobs; ++w) {
    pid_t pid = fork();
    if (pid < 0) {
      *error = "cannot start a worker";
      return false;
    }
    if (pid == 0) _exit(work(h, cases, w, jobs, h.scratch + "/results." + std::to_string(w)));
    workers.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  if (!ok) {
    *error = "a worker failed";
    return false;
  }
  for (int w = 0; w < jobs; ++w) {
    std::string path = h.scratch + "/results." + std::to_string(w);
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (size_t i = static_cast<size_t>(w); i < cases.size(); i += static_cast<size_t>(jobs)) {
      if (!std::getline(in, line) || !parse_case(line, &(*records)[i], error)) {
        if (error->empty()) *error = "a worker's results are incomplete";
        return false;
      }
    }
    unlink(path.c_str());
  }
  return true;
}
