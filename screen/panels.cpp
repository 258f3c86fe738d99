#include "screen/panels.h"

#include <cstdio>
#include <string>

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/windows.h"
#include "store/record.h"
#include "store/record_text.h"

namespace {

constexpr const char* kHeaderTitle = kProductTitle;

// Text from a record or the file header is data: write_cells shows every
// byte as its glyph, so a stray 0x0A in a loaded record cannot throw the
// rest of the field into the next window.
void print_field_at(int column, int row, const std::string& text, uint8_t attribute) {
  set_cursor(row, column);
  write_cells(text.c_str(), attribute);
}

void print_memory_figure(int row, const char* label, long value) {
  char figure[20];
  std::snprintf(figure, sizeof figure, "%6ld", value);
  print_at(2, row, label, attr(ColourRole::Brown));
  print_at(13, row, figure, attr(ColourRole::White));
}

// Line k (1 to 8) of the categories panel, the name in `name_attribute`.
void print_category_line(int k, uint8_t name_attribute) {
  char number[6] = {' ', static_cast<char>('0' + k), ' ', '-', ' ', 0};
  print_in_categories_window(2, k + 1, number, attr(ColourRole::Cyan), "", name_attribute);
  write_cells(category_table.names[k - 1], name_attribute);
}

}  // namespace

void show_header_panel() {
  header_window = Window{24, 75, 0, 7};
  draw_window(header_window, kHeaderTitle, ColourRole::Green, ColourRole::Yellow);
  clear_window_interior(header_window);

  unpack_header();

  const uint8_t label = attr(ColourRole::Green);
  const uint8_t value = attr(ColourRole::Yellow);
  print_labelled_value(26, 2, "Records     : ", label, "%04d", value, state.record_count);
  const Timestamp& t = state.last_update;
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, " <%02d/%02d/%04d - %02d:%02d>", t.month, t.day, t.year, t.hour, t.minute);
  print_at(26, 3, "Last Update :", label);
  write_text(stamp, value);
  print_at(26, 5, "Messages    : ", label);
  print_at(26, 6, "Error Report: ", label);
}

void show_memory_panel() {
  const long paragraphs = state.store_paragraphs;
  const long base = static_cast<long>(state.store_base / kParagraph);
  print_memory_figure(2, "Total    :", (base + paragraphs) * kParagraph);
  print_memory_figure(3, "In Use   :", 655360L - paragraphs * kParagraph);
  print_memory_figure(4, "Space    :", paragraphs * kParagraph / kRecordSize);
}

void draw_record_window() {
  char title[20];
  std::snprintf(title, sizeof title, "Record: %d", state.current_record);
  draw_window(record_window, title, ColourRole::Red, ColourRole::LightCyan);
  clear_area(10, 35, 16, 74);
  // The longest name line runs on to column 79, past the frame; a shorter
  // one must not leave the tail of a longer one out there.
  clear_area(11, 76, 11, 79);
  const uint8_t label = attr(ColourRole::Green);
  print_in_record_window(2, 2, "Name   :", label);
  print_in_record_window(2, 3, "Address:", label);
  print_in_record_window(2, 6, "Phone  :", label);
  print_in_record_window(27, 6, "Birthday:", label);
  print_in_record_window(2, 7, "Notes  :", label);
}

void show_record_fields() {
  if (state.record_count == 0 || state.current_record == 0) return;
  const uint8_t data = attr(ColourRole::Yellow);
  const int left = record_window.left;
  const int top = record_window.top;

  // The record the working copy was unpacked from.
  const AddressRecord& record = *record_slot(state.current_record);
  AddressLines lines = address_lines(record, AddressBlock::RecordPanel);
  for (int k = 0; k < 3; ++k) print_field_at(left + 11, top + 2 + k, lines[k], data);
  print_field_at(left + 11, top + 6, std::string(field_text(record.phone_number)), data);
  print_field_at(left + 38, top + 6, std::string(field_text(record.birthday)), data);
  print_field_at(left + 11, top + 7, std::string(field_text(record.notes)), data);

  show_categories_panel();
}

int show_current_record() {
  unpack_current_record();
  draw_record_window();
  show_record_fields();
  return 1;
}

void show_categories_panel() {
  clear_window_interior(categories_window);
  for (int k = 1; k <= kCategoryCount; ++k) print_category_line(k, attr(ColourRole::LightGreen));
  for (int k = 1; k <= kCategoryCount; ++k)
    if (current.categories & (1u << (k - 1))) print_category_line(k, highlight_attribute());
}
