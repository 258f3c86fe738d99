#ifndef QUORBEL_PRINT_DIRECTORY_H
#define QUORBEL_PRINT_DIRECTORY_H

// D: prints the paged two-column telephone directory.
void directory_command();

#endif  // QUORBEL_PRINT_DIRECTORY_H
