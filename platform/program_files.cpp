/*
 * Builds candidate paths for a module from the running executable's location and compile-time
 * folders, without checking that any exists.
 */
#include "platform/program_files.h"

#include <unistd.h>

#ifndef QUORBEL_MODULES_DIR
#define QUORBEL_MODULES_DIR "/usr/local/lib/quorbel"
#endif
#ifndef QUORBEL_MODULES_FROM_BINDIR
#define QUORBEL_MODULES_FROM_BINDIR "../lib/quorbel"
#endif

std::vector<std::string> module_places(const char* file) {
  std::vector<std::string> places;
  char self[4096];
  // readlink writes no terminating zero, so one byte stays free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    std::string folder(self);
    // Keeps the slash: /opt/bin/quorbel leaves /opt/bin/.
    folder.erase(folder.rfind('/') + 1);
    places.push_back(folder + file);
    places.push_back(folder + QUORBEL_MODULES_FROM_BINDIR + "/" + file);
  }
  places.push_back(std::string(QUORBEL_MODULES_DIR) + "/" + file);
  return places;
}

const char* module_folder() { return QUORBEL_MODULES_DIR; }
