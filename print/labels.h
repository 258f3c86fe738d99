#ifndef QUORBEL_PRINT_LABELS_H
#define QUORBEL_PRINT_LABELS_H

#include "print/printer.h"

// L: prints mailing labels.
void labels_command();

// Writes the six-line label of the record in the working copy: the name
// line, the address, the city-state-zip line and three empty lines.
void print_label(PrinterStream& stream);

#endif  // QUORBEL_PRINT_LABELS_H
