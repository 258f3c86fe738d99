// The module of the command line: the option parser, the contacts codecs,
// the sheets and the page jobs, with their start-up work. Its terminal is
// none: a job never takes the screen. The one name it shows is its entry.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/command_line.h"
#include "core/modules.h"

namespace {

// The list's kept cards are mapped, not read (platform/io MappedFile): a
// cards file cut short by another program while a job reads it ends the
// job here, with a word, rather than with the bare signal. Its saves
// rename new files into place, so what is on disk stays whole.
void cards_file_cut_short(int) {
  static const char kText[] = "quorbel: a file beside the list was cut short by another program while it was read; stopped\n";
  ssize_t ignored = write(2, kText, sizeof kText - 1);
  (void)ignored;
  _exit(1);
}

// What a job, and only a job, runs with: the full-screen program that the
// same command line may start instead keeps the system's defaults.
void prepare_for_a_job() {
  // A job holds a list's cards a few times over (read, planned, written):
  // large blocks come from the heap and stay there between uses, rather
  // than each from the system anew and back, faulting in fresh pages.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  struct sigaction bus {};
  bus.sa_handler = cards_file_cut_short;
  sigemptyset(&bus.sa_mask);
  sigaction(SIGBUS, &bus, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quorbel_run_jobs(int argc, char** argv, char* list_folder,
                                                                       size_t size) {
  std::string folder;
  int status = run_command_line(argc, argv, folder, prepare_for_a_job);
  if (status == kRunFullScreen) std::snprintf(list_folder, size, "%s", folder.c_str());
  return status;
}
