// The module of the command line: the option parser, the contacts codecs,
// the sheets and the page jobs, with their start-up work. Its terminal is
// none: a job never takes the screen. The one name it shows is its entry.
#include <cstdio>
#include <string>

#include "core/command_line.h"
#include "core/modules.h"

extern "C" __attribute__((visibility("default"))) int quorbel_run_jobs(int argc, char** argv, char* list_folder,
                                                                       size_t size) {
  std::string folder;
  int status = run_command_line(argc, argv, folder);
  if (status == kRunFullScreen) std::snprintf(list_folder, size, "%s", folder.c_str());
  return status;
}
