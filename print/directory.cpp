#include "print/directory.h"

#include <cstring>

#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "store/record.h"

DirectoryLayout directory_layout;

namespace {

constexpr uint8_t kRowEndsPageAfter = 58;  // a row that takes the page past this ends it
constexpr uint8_t kLastPageLines = 61;     // the last page is filled to this before its footer

void print_footer(PrinterStream& stream) {
  printer_print(stream, "                                - Page %02d -\f", directory_layout.page_number);
}

// Copies text into a row line from `column` on; what would fall past the
// line's last column is dropped. Gives the column after the text.
int put_text(char* line, int column, const char* text) {
  for (; *text != 0; ++text, ++column) {
    if (column < kRowColumns) line[column] = *text;
  }
  return column;
}

}  // namespace

void place_entry(EntrySide side) {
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
  char name_line[kNameLineSize];
  compose_name_line(name_line);
  put_text(d.row_lines[0], start, name_line);
  put_text(d.row_lines[1], start, current.address);
  int column = put_text(d.row_lines[2], start, current.city);
  if (current.city[0] != 0) column = put_text(d.row_lines[2], column, ", ");
  column = put_text(d.row_lines[2], column, current.state);
  column = put_text(d.row_lines[2], column, "  ");
  put_text(d.row_lines[2], column, current.zip_code);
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

void print_directory_entry(PrinterStream& stream) {
  DirectoryLayout& d = directory_layout;
  if (d.lines_on_page == 0) {
    printer_print(stream, "    Quorbel by TELVO -- Directory Listing\n\n");
    d.lines_on_page = 2;
  }
  if (!d.left_entry_pending) {
    place_entry(EntrySide::Left);
    d.left_entry_pending = true;
  } else {
    place_entry(EntrySide::Right);
    print_directory_row(stream);
    d.left_entry_pending = false;
  }
}

void directory_command() {
  if (!printer_ready()) {
    show_error("Printer Not Ready");
    return;
  }
  PrinterStream stream = open_printer_stream("Quorbel Directory");
  char answer[9];
  std::memset(answer, 0, sizeof answer);
  DirectoryLayout& d = directory_layout;
  d.page_number = 0;
  d.lines_on_page = 0;
  d.left_entry_pending = false;
  CategoryMask selection = 0;
  bool found = false;

  edit_line("Print All Or By Category [a/c]? ", answer, attr(ColourRole::Cyan), 1);
  char choice = answer[0];
  if (choice >= 'a' && choice <= 'z') choice = static_cast<char>(choice - 32);
  if (choice != 'A' && choice != 'C') {
    show_error("Directory Print Aborted");
    close_printer_stream(stream);  // nothing was written: no job
    return;
  }
  if (choice == 'C') {
    int count = edit_line("Categories To Print> ", answer, attr(ColourRole::Cyan), 8);
    selection = category_mask_from_digits(static_cast<int16_t>(count), answer);
  }

  show_message("Printing Directory");
  uint16_t remembered = state.current_record;
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    state.current_record = n;
    unpack_current_record();
    if (selection == 0) {
      print_directory_entry(stream);
    } else if ((current.categories & selection) != 0) {
      print_directory_entry(stream);
      found = true;
    }
  }

  // Close the listing, unless categories were chosen and none matched.
  if (selection == 0 || found) {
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
