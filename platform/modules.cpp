/*
 * Finds a module file, loads it and looks up one entry in it. open_module gets the path from
 * find_module, which tries places relative to the running binary before the fixed folder. Each
 * step that fails writes its own cause to `why`, which is left untouched on success.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#ifndef QUORBEL_MODULES_DIR
#define QUORBEL_MODULES_DIR "/usr/local/lib/quorbel"
#endif
#ifndef QUORBEL_MODULES_FROM_BINDIR
#define QUORBEL_MODULES_FROM_BINDIR "../lib/quorbel"
#endif

namespace {

// The first place of `file` that exists, in `path`.
bool find_module(const char* file, char (&path)[PATH_MAX]) {
  char self[PATH_MAX];
  // readlink adds no closing zero, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    char* slash = std::strrchr(self, '/');
    // Keeps the slash: /opt/bin/prog becomes /opt/bin/, and the folder and file names can follow
    // directly.
    if (slash != nullptr) slash[1] = 0;
    static const char* const kFolders[] = {"", QUORBEL_MODULES_FROM_BINDIR "/"};
    for (const char* folder : kFolders) {
      int length = std::snprintf(path, sizeof path, "%s%s%s", self, folder, file);
      // snprintf gives the length it needed, so a path cut short is passed over.
      if (length > 0 && length < static_cast<int>(sizeof path) && access(path, F_OK) == 0) return true;
    }
  }
  int length = std::snprintf(path, sizeof path, "%s/%s", QUORBEL_MODULES_DIR, file);
  return length > 0 && length < static_cast<int>(sizeof path) && access(path, F_OK) == 0;
}

}  // namespace

void* open_module(const char* file, const char* entry, char* why, size_t size) {
  char path[PATH_MAX];
  if (!find_module(file, path)) {
    std::snprintf(why, size, "%s is neither beside the program nor in %s", file, QUORBEL_MODULES_DIR);
    return nullptr;
  }
  // Lazy: a run binds only the functions it calls.
  void* module = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) {
    std::snprintf(why, size, "cannot load %s: %s", file, dlerror());
    return nullptr;
  }
  void* address = dlsym(module, entry);
  if (address == nullptr) std::snprintf(why, size, "%s has no entry %s", path, entry);
  return address;
}
