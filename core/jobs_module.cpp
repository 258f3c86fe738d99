// The module of the command line: the option parser, the contacts codecs,
// the sheets and the page jobs, with their start-up work. Its terminal is
// none: a job never takes the screen. The one name it shows is its entry.
#include <malloc.h>

#include <cstdio>
#include <string>

#include "core/command_line.h"
#include "core/modules.h"

extern "C" __attribute__((visibility("default"))) int quorbel_run_jobs(int argc, char** argv, char* list_folder,
                                                                       size_t size) {
  // A job holds a list's cards a few times over (read, planned, written):
  // large blocks come from the heap and stay there between uses, rather
  // than each from the system anew and back, faulting in fresh pages.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  std::string folder;
  int status = run_command_line(argc, argv, folder);
  if (status == kRunFullScreen) std::snprintf(list_folder, size, "%s", folder.c_str());
  return status;
}
