// The module of the full-screen program: the screen, the commands, the
// list and the terminal. The one name it shows is its entry.
#include <cstdio>

#include "core/modules.h"
#include "core/program.h"
#include "store/data_file.h"

extern "C" __attribute__((visibility("default"))) int quorbel_run_screen(const char* list_folder) {
  if (list_folder[0] != 0 && !set_list_folder(list_folder)) {
    std::fprintf(stderr, "quorbel: -C %s: no such folder\n", list_folder);
    return 2;
  }
  run_program();
}
