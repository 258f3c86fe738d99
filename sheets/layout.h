// Where things land on the page: the labels of a sheet, the blocks of an
// envelope, the entries of the typeset directory. Pure arithmetic in
// points from the page's top-left corner; the drawing is elsewhere.
#ifndef QUORBEL_SHEETS_LAYOUT_H
#define QUORBEL_SHEETS_LAYOUT_H

#include <string>
#include <vector>

#include "sheets/length.h"
#include "sheets/sheet.h"

struct Rect {
  double x;
  double y;
  double width;
  double height;
};

// The text lines of one label, envelope block or directory entry start at
// this size at most; text that does not fit shrinks down to the smallest.
constexpr double kLargestTextSize = 11;
constexpr double kSmallestTextSize = 6;
// A line of DejaVu Sans is this many times its size tall.
constexpr double kLineSpacing = 1.17;
constexpr int kLabelLines = 3;

// Text keeps at least this far inside a label's edge, whatever margin the
// sheet gives: a template's margin of 0 would put the first column's text
// at the page's edge, where every printer cuts it off.
constexpr double kLeastTextMargin = 1.5 * kPointsPerMm;

// Where the printer may not put ink when it does not say: 4 mm from each
// edge, what most office printers leave.
constexpr double kUsualUnprintableMargin = 4 * kPointsPerMm;

// Label number `index` of a run, 0 for the first label of its first sheet,
// counted across, then down, grid by grid, then sheet after sheet.
struct LabelPlace {
  long page;   // 0 for the first sheet
  Rect label;  // the label's edge, the offset applied
  Rect text;   // where its text may go: inside the label by the margin;
               // on a round label, the rectangle that circle holds
};
LabelPlace label_place(const Sheet& sheet, long index, const Offset& offset);

// The size the three lines of a label start at: the largest that lets all
// three fit the text area's height, at most kLargestTextSize.
double label_text_size(const Sheet& sheet);

// How close the text of any label of a sheet comes to each edge of the
// page with this offset, in points.
struct PageEdges {
  double left;
  double right;
  double top;
  double bottom;
};
PageEdges text_clearance(const Sheet& sheet, const Offset& offset);

// True when the text of every label of a sheet stays on the page with this
// offset.
bool offset_keeps_text_on_page(const Sheet& sheet, const Offset& offset);

// Envelopes, printed landscape.
struct EnvelopeSize {
  std::string name;  // as --size takes it: "10", "dl", "c5", "c6"
  std::string description;
  double width;   // the long side
  double height;  // the short side
  std::string media;
};
const std::vector<EnvelopeSize>& envelope_sizes();
// Null for an unknown name; names are taken in any case.
const EnvelopeSize* find_envelope(const std::string& name);

// The sender's block in the top-left corner; the recipient's, left-aligned,
// in the lower right half, clear of the strip along the bottom edge where
// postal services print their bar codes.
struct EnvelopeLayout {
  Rect sender;
  Rect recipient;
};
EnvelopeLayout envelope_layout(const EnvelopeSize& size);
constexpr double kSenderTextSize = 10;
constexpr double kRecipientTextSize = 12;

// The typeset directory: the printed directory's pages, each 15 rows of two
// entries in record order, left then right, with the heading at the top of
// every page that has entries and "- Page NN -" at the bottom. As in the
// printed directory, a run whose last page fills up ends with one more
// page without entries.
enum class Paper { Letter, A4 };
struct PaperSize {
  double width;
  double height;
  std::string media;
};
PaperSize paper_size(Paper paper);

constexpr int kDirectoryRows = 15;
constexpr int kEntriesPerPage = 2 * kDirectoryRows;
constexpr double kDirectoryTextSize = 10;
constexpr double kHeadingTextSize = 14;
constexpr double kFooterTextSize = 10;

long directory_pages(long entries);
bool directory_page_has_heading(long page, long entries);

struct DirectoryPlace {
  long page;
  Rect box;
};
// Entry number `index` (0 for the first).
DirectoryPlace directory_place(Paper paper, long index);
// An entry's box split for a phone number: the name line, the number to
// its right (wide enough for the 13 characters of the field), the address
// and city lines under both.
struct DirectoryEntryBoxes {
  Rect name;
  Rect phone;
  Rect rest;
};
DirectoryEntryBoxes directory_entry_boxes(const Rect& box);
Rect directory_heading(Paper paper);
Rect directory_footer(Paper paper);

#endif  // QUORBEL_SHEETS_LAYOUT_H
