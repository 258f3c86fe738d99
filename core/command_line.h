// The program's command line: no arguments start the full-screen program;
// a subcommand runs one job and exits.
#ifndef QUORBEL_CORE_COMMAND_LINE_H
#define QUORBEL_CORE_COMMAND_LINE_H

// Parses argv, runs what it asks and returns the exit status. The
// full-screen program never returns.
int run_command_line(int argc, char** argv);

#endif  // QUORBEL_CORE_COMMAND_LINE_H
