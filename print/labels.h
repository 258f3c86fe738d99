#ifndef QUORBEL_PRINT_LABELS_H
#define QUORBEL_PRINT_LABELS_H

#include "print/printer.h"

// L: prints mailing labels: as six-line text labels, or on the label sheet
// of the settings file when it says print_on_sheet = yes.
void labels_command();

// Writes the six-line label of the record in the working copy: the name
// line, the address, the city-state-zip line and three empty lines.
void print_label(PrinterStream& stream);

// The three text lines of that label: the name line, the address, and the
// city (", " and the state only after a city), two blanks and the zip code.
constexpr size_t kLabelLineSize = kNameLineSize;
void compose_label_lines(char (&lines)[3][kLabelLineSize]);

#endif  // QUORBEL_PRINT_LABELS_H
