// The files that come with the program, found from where the program is.
#ifndef QUORBEL_PLATFORM_PROGRAM_FILES_H
#define QUORBEL_PLATFORM_PROGRAM_FILES_H

#include <string>
#include <vector>

// Where to look for one of the program's loadable modules, in order:
// beside the running program (a build folder), in the program's library
// folder seen from its own folder (an installation under any prefix), and
// in the library folder it was built for.
std::vector<std::string> module_places(const char* file);

// The library folder the program was built for, for messages.
const char* module_folder();

#endif  // QUORBEL_PLATFORM_PROGRAM_FILES_H
