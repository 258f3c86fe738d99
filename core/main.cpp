// The full-screen program starts here with no more than it needs. With
// arguments the command line runs from a module, quorbel-jobs.so, which
// holds the option parser, the contacts codecs and the page jobs, so that
// their code and their start-up work never weigh on the full-screen
// program, and the jobs start without a second program.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/jobs_module.h"
#include "core/program.h"
#include "platform/program_files.h"

namespace {

[[noreturn]] void run_jobs(int argc, char** argv) {
  std::string why = std::string("it is neither beside the program nor in ") + module_folder();
  for (const std::string& place : module_places(QUORBEL_JOBS_MODULE)) {
    if (access(place.c_str(), F_OK) != 0) continue;
    // Lazy: a job binds only the functions it calls.
    void* module = dlopen(place.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) {
      why = dlerror();
      break;
    }
    auto run = reinterpret_cast<QuorbelRunJobs>(dlsym(module, QUORBEL_RUN_JOBS_SYMBOL));
    if (run == nullptr) {
      why = place + " is not quorbel's module of the command-line jobs";
      break;
    }
    std::exit(run(argc, argv));
  }
  std::fprintf(stderr, "quorbel: cannot load %s, the command-line jobs: %s\n", QUORBEL_JOBS_MODULE, why.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) run_jobs(argc, argv);
  run_program();
}
