// The information panels around the input window: header, memory, record
// and categories. They read the program state and draw it.
#ifndef QUORBEL_SCREEN_PANELS_H
#define QUORBEL_SCREEN_PANELS_H

// Draws the header window: title, record count, last update, message labels.
void show_header_panel();
// Fills the memory panel: the store's block as it was obtained.
void show_memory_panel();
// The record window's frame, titled with the current record number, and labels.
void draw_record_window();
// The current record's fields, then the categories panel.
void show_record_fields();
// Unpacks the current record and draws the record window and its fields; returns 1.
int show_current_record();
// The eight category lines, the current record's categories highlighted.
void show_categories_panel();

#endif  // QUORBEL_SCREEN_PANELS_H
