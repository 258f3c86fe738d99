// The program's command line: a subcommand runs one job; without one the
// full-screen program is to run.
#ifndef QUORBEL_CORE_COMMAND_LINE_H
#define QUORBEL_CORE_COMMAND_LINE_H

#include <string>

// Parses argv, runs what it asks and returns the exit status; without a
// subcommand, kRunFullScreen (core/modules.h) with the folder of the list
// that -C named (empty: the current folder) in `list_folder`.
// `before_a_job`, when given, is called once the command line is read and
// names a job, before the job runs: never for the full-screen program.
int run_command_line(int argc, char** argv, std::string& list_folder, void (*before_a_job)() = nullptr);

#endif  // QUORBEL_CORE_COMMAND_LINE_H
