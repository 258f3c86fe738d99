#include "print/labels.h"

#include <cstring>
#include <vector>

#include "platform/text.h"
#include "print/sheet_printing.h"
#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "store/record_text.h"

namespace {

// Asks which labels to print and gives their record numbers in printing
// order: every record, those of the categories entered, or copies of the
// current one. False, after "Directory List Aborted", for any other answer.
bool ask_label_records(std::vector<uint16_t>& records) {
  char answer[9];
  std::memset(answer, 0, sizeof answer);
  edit_line("Print All, By Category, Record [a/c/r]? ", answer, attr(ColourRole::Cyan), 1);
  char choice = ascii_upper(answer[0]);

  if (choice == 'A') {
    show_message("Printing Labels");
    for (uint16_t n = 1; n <= state.record_count; ++n) records.push_back(n);
  } else if (choice == 'C') {
    show_message("Printing Labels");
    int count = edit_line("Categories To Print> ", answer, attr(ColourRole::Cyan), 8);
    CategoryMask selection = category_mask_from_digits(static_cast<int16_t>(count), answer);
    for (uint16_t n = 1; n <= state.record_count; ++n) {
      if ((record_slot(n)->categories & selection) != 0) records.push_back(n);
    }
  } else if (choice == 'R') {
    show_message("Printing Labels");
    edit_line("Number Of Labels ? ", answer, attr(ColourRole::Cyan), 2);
    // Enter alone leaves the letter in the buffer, which reads as 0.
    long copies = decimal_value(answer);
    for (long k = 0; k < copies; ++k) records.push_back(state.current_record);
  } else {
    show_error("Directory List Aborted");
    return false;
  }
  return true;
}

// The labels on the sheet of the settings, as one PDF job.
void sheet_labels_command(const PageSettings& settings, const char* destination) {
  LabelRun run;
  std::vector<std::string> nearest;
  std::string error;
  if (settings.sheet.empty()) {
    show_error("quorbel.conf Has No Sheet");
    return;
  }
  if (find_sheet(default_sheet_catalogue(), settings.sheet, run.sheet, nearest, error) != SheetLookup::Found) {
    show_error("Unknown Sheet In quorbel.conf");
    return;
  }
  run.offset = settings.offset;
  if (!offset_keeps_text_on_page(run.sheet, run.offset)) {
    show_error("Offset Moves Text Off Page");
    return;
  }

  std::vector<uint16_t> records;
  if (ask_label_records(records) && !records.empty()) {
    PageOutcome outcome;
    if (!screen_print_pages(label_pages(run, records), destination, outcome)) return;
    if (!outcome.cut_records.empty()) {
      show_message("Printing Finished.");
      show_error(cut_text_error(outcome.cut_records.size(), "Labels").c_str());
      return;
    }
  }
  show_message("Printing Finished.");
}

}  // namespace

void print_label(PrinterStream& stream, const AddressRecord& record) {
  AddressLines lines = address_lines(record, AddressBlock::Label);
  printer_print(stream, "%s\n%s\n%s\n\n\n\n", lines[0].c_str(), lines[1].c_str(), lines[2].c_str());
}

void labels_command() {
  if (!screen_prints_text(sheet_labels_command)) return;
  PrinterStream stream = open_printer_stream("Quorbel Labels");
  std::vector<uint16_t> records;
  if (ask_label_records(records)) {
    // The walk goes through the current record and ends with the working
    // copy unpacked again from the store, as every walk of the list does;
    // the labels' text comes from the record itself.
    uint16_t remembered = state.current_record;
    for (uint16_t n : records) {
      state.current_record = n;
      unpack_current_record();
      print_label(stream, *record_slot(n));
    }
    state.current_record = remembered;
    unpack_current_record();
  }

  if (close_printer_stream(stream)) {
    show_message("Printing Finished.");
  } else {
    show_message("");
    show_error(kPrinterRefused);
  }
}
