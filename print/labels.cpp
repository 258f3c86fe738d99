#include "print/labels.h"

#include <cstring>

#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "store/record.h"

namespace {

// Prints the label of every record whose categories meet `selection`, or
// of every record when `all` is set, and puts the current record back.
void print_records(PrinterStream& stream, bool all, CategoryMask selection) {
  uint16_t remembered = state.current_record;
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    state.current_record = n;
    unpack_current_record();
    if (all || (current.categories & selection) != 0) print_label(stream);
  }
  state.current_record = remembered;
  unpack_current_record();
}

}  // namespace

void print_label(PrinterStream& stream) {
  char name_line[kNameLineSize];
  compose_name_line(name_line);
  printer_print(stream, "%s", name_line);
  printer_print(stream, "\n%s\n", current.address);
  printer_print(stream, "%s", current.city);
  if (current.city[0] != 0) printer_print(stream, ", %s", current.state);
  printer_print(stream, "  %s\n\n\n\n", current.zip_code);
}

void labels_command() {
  if (!printer_ready()) {
    show_error("Printer Not Ready");
    return;
  }
  PrinterStream stream = open_printer_stream("Quorbel Labels");
  char answer[9];
  std::memset(answer, 0, sizeof answer);
  edit_line("Print All, By Category, Record [a/c/r]? ", answer, attr(ColourRole::Cyan), 1);
  char choice = answer[0];
  if (choice >= 'a' && choice <= 'z') choice = static_cast<char>(choice - 32);

  if (choice == 'A') {
    show_message("Printing Labels");
    print_records(stream, true, 0);
  } else if (choice == 'C') {
    show_message("Printing Labels");
    int count = edit_line("Categories To Print> ", answer, attr(ColourRole::Cyan), 8);
    print_records(stream, false, category_mask_from_digits(static_cast<int16_t>(count), answer));
  } else if (choice == 'R') {
    show_message("Printing Labels");
    edit_line("Number Of Labels ? ", answer, attr(ColourRole::Cyan), 2);
    // Enter alone leaves the letter in the buffer, which reads as 0.
    long copies = decimal_value(answer);
    unpack_current_record();
    for (long k = 0; k < copies; ++k) print_label(stream);
  } else {
    show_error("Directory List Aborted");
  }

  if (close_printer_stream(stream)) {
    show_message("Printing Finished.");
  } else {
    show_message("");
    show_error(kPrinterRefused);
  }
}
