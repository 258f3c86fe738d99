#include "print/directory.h"

#include <cstring>
#include <vector>

#include "platform/text.h"
#include "print/sheet_printing.h"
#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "store/record_text.h"

DirectoryLayout directory_layout;

namespace {

constexpr uint8_t kRowEndsPageAfter = 58;  // a row that takes the page past this ends it
constexpr uint8_t kLastPageLines = 61;     // the last page is filled to this before its footer

void print_footer(PrinterStream& stream) {
  printer_print(stream, "                                - Page %02d -\f", directory_layout.page_number);
}

// Copies text into a row line from `column` on; what would fall past the
// line's last column is dropped.
void put_text(char* line, int column, const std::string& text) {
  for (char c : text) {
    if (column == kRowColumns) return;
    line[column++] = c;
  }
}

}  // namespace

void place_entry(EntrySide side, const AddressRecord& record) {
  DirectoryLayout& d = directory_layout;
  int start = 0;
  if (side == EntrySide::Left) {
    for (char* line : d.row_lines) {
      std::memset(line, ' ', kRowColumns);
      line[kRowColumns] = 0;
    }
  } else {
    start = kRightEntryColumn;
  }
  AddressLines lines = address_lines(record, AddressBlock::DirectoryEntry);
  for (int k = 0; k < 3; ++k) put_text(d.row_lines[k], start, lines[k]);
}

void print_directory_row(PrinterStream& stream) {
  DirectoryLayout& d = directory_layout;
  printer_print(stream, "    %s\n", d.row_lines[0]);
  printer_print(stream, "    %s\n", d.row_lines[1]);
  printer_print(stream, "    %s\n\n", d.row_lines[2]);
  d.lines_on_page = static_cast<uint8_t>(d.lines_on_page + 4);
  if (d.lines_on_page > kRowEndsPageAfter) {
    ++d.page_number;
    print_footer(stream);
    d.lines_on_page = 0;
  }
}

void print_directory_entry(PrinterStream& stream, const AddressRecord& record) {
  DirectoryLayout& d = directory_layout;
  if (d.lines_on_page == 0) {
    printer_print(stream, "    Quorbel by TELVO -- Directory Listing\n\n");
    d.lines_on_page = 2;
  }
  if (!d.left_entry_pending) {
    place_entry(EntrySide::Left, record);
    d.left_entry_pending = true;
  } else {
    place_entry(EntrySide::Right, record);
    print_directory_row(stream);
    d.left_entry_pending = false;
  }
}

namespace {

// Asks which entries to print and gives their record numbers in order.
// `none_found` is set when categories were entered and no record is in
// any of them: then nothing at all is printed. False, after "Directory
// Print Aborted", when the first answer was neither a nor c.
bool ask_directory_records(std::vector<uint16_t>& records, bool& none_found) {
  char answer[9];
  std::memset(answer, 0, sizeof answer);
  CategoryMask selection = 0;
  edit_line("Print All Or By Category [a/c]? ", answer, attr(ColourRole::Cyan), 1);
  char choice = ascii_upper(answer[0]);
  if (choice != 'A' && choice != 'C') {
    show_error("Directory Print Aborted");
    return false;
  }
  if (choice == 'C') {
    int count = edit_line("Categories To Print> ", answer, attr(ColourRole::Cyan), 8);
    selection = category_mask_from_digits(static_cast<int16_t>(count), answer);
  }
  show_message("Printing Directory");
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    if (selection == 0 || (record_slot(n)->categories & selection) != 0) records.push_back(n);
  }
  none_found = selection != 0 && records.empty();
  return true;
}

// The directory set in type on the paper of the settings, as one PDF job.
void sheet_directory_command(const PageSettings& settings, const char* destination) {
  std::vector<uint16_t> records;
  bool none_found = false;
  if (!ask_directory_records(records, none_found)) return;
  if (!none_found) {
    Paper paper = settings.has_paper ? settings.paper : system_paper();
    PageOutcome outcome;
    if (!screen_print_pages(directory_pages(paper, records), destination, outcome)) return;
    if (!outcome.cut_records.empty()) show_error(cut_text_error(outcome.cut_records.size(), "Entries").c_str());
  }
  show_message("Directory Finished");
}

}  // namespace

void directory_command() {
  if (!screen_prints_text(sheet_directory_command)) return;
  PrinterStream stream = open_printer_stream("Quorbel Directory");
  DirectoryLayout& d = directory_layout;
  d.page_number = 0;
  d.lines_on_page = 0;
  d.left_entry_pending = false;
  std::vector<uint16_t> records;
  bool none_found = false;
  if (!ask_directory_records(records, none_found)) {
    close_printer_stream(stream);  // nothing was written: no job
    return;
  }

  // The walk goes through the current record and ends with the working
  // copy unpacked again from the store, as every walk of the list does;
  // the entries' text comes from the record itself.
  uint16_t remembered = state.current_record;
  for (uint16_t n : records) {
    state.current_record = n;
    unpack_current_record();
    print_directory_entry(stream, *record_slot(n));
  }

  // Close the listing, unless categories were chosen and none matched.
  if (!none_found) {
    if (d.left_entry_pending) print_directory_row(stream);
    while (d.lines_on_page < kLastPageLines) {
      printer_print(stream, "\n");
      ++d.lines_on_page;
    }
    ++d.page_number;
    print_footer(stream);
  }

  state.current_record = remembered;
  unpack_current_record();
  if (close_printer_stream(stream)) {
    show_message("Directory Finished");
  } else {
    show_message("");
    show_error(kPrinterRefused);
  }
}
