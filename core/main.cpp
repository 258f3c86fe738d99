// The full-screen program starts here with no more than it needs. With
// arguments the command line runs in a program of its own, quorbel-jobs,
// which holds the option parser, the contacts codecs and the page jobs, so
// that their libraries and their start-up work never weigh on the
// full-screen program.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/program.h"

#ifndef QUORBEL_JOBS_FROM_BINDIR
#define QUORBEL_JOBS_FROM_BINDIR "../libexec/quorbel/quorbel-jobs"
#endif

namespace {

constexpr const char* kJobsProgram = "quorbel-jobs";

// Beside this program (a build tree), then where an installation puts it,
// found from this program's own folder so that any prefix works.
[[noreturn]] void run_jobs_program(char** argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = ".";
  if (n > 0) {
    self[n] = 0;
    folder.assign(self, static_cast<size_t>(std::strrchr(self, '/') - self));
  }
  int error = ENOENT;
  for (const std::string& place :
       {folder + "/" + kJobsProgram, folder + "/" + QUORBEL_JOBS_FROM_BINDIR}) {
    if (access(place.c_str(), X_OK) != 0) continue;
    execv(place.c_str(), argv);
    error = errno;
  }
  std::fprintf(stderr, "quorbel: cannot run %s, the program of the command-line jobs: %s\n", kJobsProgram,
               std::strerror(error));
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) run_jobs_program(argv);
  run_program();
}
