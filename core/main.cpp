// quorbel opens one of its two modules and runs it: without arguments the
// full-screen program, with them the command line, which may in turn ask
// for the full-screen program on another folder's list. This program
// itself holds nothing else, so that each part starts with only what it
// needs: the command line without the terminal's libraries, the
// full-screen program without the option parser.
#include <limits.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/modules.h"
#include "platform/modules.h"

namespace {

[[noreturn]] void cannot_load(const char* part, const char* why) {
  std::fprintf(stderr, "quorbel: cannot load %s: %s\n", part, why);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, as a full
  // disk does, rather than end the program mid-save: the save then fails
  // with its message and the session and its changes go on.
  std::signal(SIGXFSZ, SIG_IGN);
  char why[PATH_MAX + 200];
  char folder[PATH_MAX] = "";
  if (argc > 1) {
    auto run_jobs = reinterpret_cast<QuorbelRunJobs>(open_module(QUORBEL_JOBS_MODULE, QUORBEL_JOBS_ENTRY, why,
                                                                 sizeof why));
    if (run_jobs == nullptr) cannot_load("the command line", why);
    int status = run_jobs(argc, argv, folder, sizeof folder);
    if (status != kRunFullScreen) std::exit(status);
  }
  auto run_screen =
      reinterpret_cast<QuorbelRunScreen>(open_module(QUORBEL_SCREEN_MODULE, QUORBEL_SCREEN_ENTRY, why, sizeof why));
  if (run_screen == nullptr) cannot_load("the full-screen program", why);
  std::exit(run_screen(folder));
}
