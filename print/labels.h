#ifndef QUORBEL_PRINT_LABELS_H
#define QUORBEL_PRINT_LABELS_H

// L: prints mailing labels.
void labels_command();

#endif  // QUORBEL_PRINT_LABELS_H
