#ifndef QUORBEL_PRINT_LABELS_H
#define QUORBEL_PRINT_LABELS_H

#include "print/printer_stream.h"
#include "store/record.h"

// L: prints mailing labels: as six-line text labels, or on the label sheet
// of the settings file when it says print_on_sheet = yes.
void labels_command();

// Writes the six-line label of a record: the name line, the address, the
// city-state-zip line and three empty lines.
void print_label(PrinterStream& stream, const AddressRecord& record);

#endif  // QUORBEL_PRINT_LABELS_H
