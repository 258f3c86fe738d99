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

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, under the page module, leaves a few bytes of its
// configuration files unreachable once it has read them, which the leak
// checker of a sanitizer build would report at the end of every run that
// drew pages. Fontconfig allocates them itself; its frames are what the
// checker's fast unwinding sees. The checker asks the program itself, so
// this stands here, in what the program and the tests that draw pages link.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

// The first place of `file` that exists, in `path`.
bool find_module(const char* file, char (&path)[PATH_MAX]) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    char* slash = std::strrchr(self, '/');
    if (slash != nullptr) slash[1] = 0;
    static const char* const kFolders[] = {"", QUORBEL_MODULES_FROM_BINDIR "/"};
    for (const char* folder : kFolders) {
      int length = std::snprintf(path, sizeof path, "%s%s%s", self, folder, file);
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
