// The program's command line: a subcommand runs one job; without one the
// full-screen program is to run.
#ifndef QUORBEL_CORE_COMMAND_LINE_H
#define QUORBEL_CORE_COMMAND_LINE_H

#include <string>

// Parses argv, runs what it asks and returns the exit status; without a
// subcommand, kRunFullScreen (core/modules.h) with the folder of the list
// that -C named (empty: the current folder) in `list_folder`.
int run_command_line(int argc, char** argv, std::string& list_folder);

#endif  // QUORBEL_CORE_COMMAND_LINE_H
