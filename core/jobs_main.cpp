// quorbel-jobs: the command line of quorbel, started by it when it is given
// arguments.
#include "core/command_line.h"

int main(int argc, char** argv) { return run_command_line(argc, argv); }
