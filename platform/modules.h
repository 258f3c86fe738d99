// The program's loadable modules: the full-screen program, the command-line
// jobs and the page drawing, each opened only when it runs.
#ifndef QUORBEL_PLATFORM_MODULES_H
#define QUORBEL_PLATFORM_MODULES_H

#include <cstddef>

// Opens the module `file` and gives the address of its entry `entry`, or
// nullptr with the cause in `why`. The module is looked for beside the
// running program (a build folder), then in the program's library folder
// seen from its own folder (an installation under any prefix), then in the
// library folder it was built for. It stays open.
void* open_module(const char* file, const char* entry, char* why, size_t size);

#endif  // QUORBEL_PLATFORM_MODULES_H
