#ifndef QUORBEL_CORE_PROGRAM_H
#define QUORBEL_CORE_PROGRAM_H

// Start-up, then the command loop. Never returns: the program ends in the
// quit sequence or at a failed start-up check.
[[noreturn]] void run_program();

#endif  // QUORBEL_CORE_PROGRAM_H
