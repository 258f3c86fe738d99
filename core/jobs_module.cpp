// The command-line jobs as a module that quorbel opens when it is given
// arguments: the option parser, the contacts codecs, the sheets and the
// page jobs, with their start-up work, never weigh on the full-screen
// program. The one name it shows is its entry.
#include "core/command_line.h"
#include "core/jobs_module.h"

extern "C" __attribute__((visibility("default"))) int quorbel_run_jobs(int argc, char** argv) {
  return run_command_line(argc, argv);
}
