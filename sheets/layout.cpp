/*
 * Works out where text goes on label sheets, envelopes and directory pages, as rectangles in
 * points with y growing downwards from the top of the page. label_place is the base of the label
 * part: the text size, the clearance and the offset check all derive from the text area it
 * returns. The directory functions share one set of margins, so rows, heading and footer fit
 * together only while they use the same constants. Nothing is drawn here, and pages and indices
 * count from 0.
 */
#include "sheets/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace {

// Of the rectangles a circle holds, the one twice as wide as tall: address
// lines are long and few.
Rect round_text_area(const Rect& label, double margin) {
  double radius = std::max(0.0, label.width / 2 - margin);
  // With a half width of twice the half height h, a corner touches the circle when 4h² + h² =
  // radius², hence the root of 5. A radius of 50 gives an area about 89.4 wide and 44.7 high.
  double half_height = radius / std::sqrt(5.0);
  double half_width = 2 * half_height;
  double cx = label.x + label.width / 2;
  double cy = label.y + label.height / 2;
  return Rect{cx - half_width, cy - half_height, 2 * half_width, 2 * half_height};
}

Rect text_area(const Sheet& sheet, const Rect& label) {
  // A template may give a margin of 0; kLeastTextMargin still applies. A label smaller than its
  // two margins gets an area of size 0, never a negative one.
  double margin = std::max(sheet.margin, kLeastTextMargin);
  if (sheet.shape == LabelShape::Round) return round_text_area(label, margin);
  return Rect{label.x + margin, label.y + margin, std::max(0.0, label.width - 2 * margin),
              std::max(0.0, label.height - 2 * margin)};
}

// The margins of the directory page.
constexpr double kSide = 54;        // three quarters of an inch
constexpr double kTop = 45;
constexpr double kBottom = 45;
constexpr double kGutter = 18;      // between the two entries of a row
constexpr double kHeadingHeight = 24;
constexpr double kFooterHeight = 16;
constexpr double kBandGap = 12;     // between the rows and the heading or footer
constexpr double kRowGap = 6;       // under each row's entries

}  // namespace

// Labels run through the grids in order and row by row within each. With grids of 1 x 2 and 2 x 1,
// index 7 is on page 1 with k = 3; the first grid takes 2 off, and k = 1 is the second column of
// the second grid. The sheet needs at least one label, or the division fails, and index must not
// be negative.
LabelPlace label_place(const Sheet& sheet, long index, const Offset& offset) {
  long per_sheet = labels_per_sheet(sheet);
  LabelPlace place{};
  place.page = index / per_sheet;
  long k = index % per_sheet;
  for (const LabelGrid& g : sheet.grids) {
    long in_grid = static_cast<long>(g.columns) * g.rows;
    if (k >= in_grid) {
      k -= in_grid;
      continue;
    }
    long column = k % g.columns;
    long row = k / g.columns;
    place.label = Rect{g.x0 + column * g.dx + offset.x, g.y0 + row * g.dy + offset.y, sheet.label_width,
                       sheet.label_height};
    break;
  }
  place.text = text_area(sheet, place.label);
  return place;
}

double label_text_size(const Sheet& sheet) {
  // The first label stands for the rest, as label size and margin belong to the sheet and not to a
  // grid.
  Rect text = label_place(sheet, 0, Offset{}).text;
  return std::min(kLargestTextSize, text.height / (kLabelLines * kLineSpacing));
}

PageEdges text_clearance(const Sheet& sheet, const Offset& offset) {
  // Starts from the full page size and shrinks to the least distance over all labels. A negative
  // edge means text reaching past that side of the page.
  PageEdges edges{sheet.page_width, sheet.page_width, sheet.page_height, sheet.page_height};
  long n = labels_per_sheet(sheet);
  for (long k = 0; k < n; ++k) {
    Rect t = label_place(sheet, k, offset).text;
    edges.left = std::min(edges.left, t.x);
    edges.right = std::min(edges.right, sheet.page_width - t.x - t.width);
    edges.top = std::min(edges.top, t.y);
    edges.bottom = std::min(edges.bottom, sheet.page_height - t.y - t.height);
  }
  return edges;
}

bool offset_keeps_text_on_page(const Sheet& sheet, const Offset& offset) {
  long n = labels_per_sheet(sheet);
  for (long k = 0; k < n; ++k) {
    Rect t = label_place(sheet, k, offset).text;
    // A hundredth of a point for the rounding of the published sizes.
    constexpr double e = 0.01;
    // Only the text area is held to the page; the outline of a label may hang over the edge.
    if (t.x < -e || t.y < -e || t.x + t.width > sheet.page_width + e || t.y + t.height > sheet.page_height + e) {
      return false;
    }
  }
  return true;
}

const std::vector<EnvelopeSize>& envelope_sizes() {
  // Built once on the first call and then kept, so the pointers find_envelope returns stay valid.
  // Width is the long side, although the media names put the short side first.
  static const std::vector<EnvelopeSize> sizes = {
      {"10", "No. 10, 4 1/8 x 9 1/2 in", inches(9.5), inches(4.125), "na_number-10_4.125x9.5in"},
      {"dl", "DL, 110 x 220 mm", mm(220), mm(110), "iso_dl_110x220mm"},
      {"c5", "C5, 162 x 229 mm", mm(229), mm(162), "iso_c5_162x229mm"},
      {"c6", "C6, 114 x 162 mm", mm(162), mm(114), "iso_c6_114x162mm"},
  };
  return sizes;
}

const EnvelopeSize* find_envelope(const std::string& name) {
  for (const EnvelopeSize& size : envelope_sizes()) {
    if (equals_ascii_nocase(size.name, name)) return &size;
  }
  return nullptr;
}

EnvelopeLayout envelope_layout(const EnvelopeSize& size) {
  double w = size.width;
  double h = size.height;
  // The recipient's block starts a little left of the middle and just
  // above it; 5/8 inch along the bottom edge stays free for bar codes.
  double left = 0.42 * w;
  double top = 0.45 * h;
  EnvelopeLayout layout;
  // For a DL envelope of 220 x 110 mm the recipient starts at 92.4, 49.5 and is 112.6 wide. The
  // sender ends 15 mm to the left of that, and at 41.8 mm down, so the two blocks stay apart.
  layout.recipient = Rect{left, top, w - left - mm(15), h - top - inches(0.625)};
  layout.sender = Rect{mm(10), mm(10), left - mm(25), 0.38 * h - mm(10)};
  return layout;
}

PaperSize paper_size(Paper paper) {
  if (paper == Paper::A4) return PaperSize{mm(210), mm(297), "iso_a4_210x297mm"};
  return PaperSize{inches(8.5), inches(11), "na_letter_8.5x11in"};
}

// No entries still make one page, and an exact multiple of kEntriesPerPage adds a last page
// without entries, the one for which directory_page_has_heading is false.
long directory_pages(long entries) { return entries / kEntriesPerPage + 1; }

bool directory_page_has_heading(long page, long entries) { return page * kEntriesPerPage < entries; }

DirectoryPlace directory_place(Paper paper, long index) {
  PaperSize size = paper_size(paper);
  // On Letter the rows run from 81 to 719, shared evenly among kDirectoryRows. Entries go across
  // and then down: 0 left, 1 right, 2 left in the next row.
  double rows_top = kTop + kHeadingHeight + kBandGap;
  double rows_bottom = size.height - kBottom - kFooterHeight - kBandGap;
  double row_height = (rows_bottom - rows_top) / kDirectoryRows;
  double column_width = (size.width - 2 * kSide - kGutter) / 2;
  long on_page = index % kEntriesPerPage;
  long row = on_page / 2;
  long side = on_page % 2;
  DirectoryPlace place;
  place.page = index / kEntriesPerPage;
  place.box = Rect{kSide + side * (column_width + kGutter), rows_top + row * row_height, column_width,
                   row_height - kRowGap};
  return place;
}

DirectoryEntryBoxes directory_entry_boxes(const Rect& box) {
  // 13 digits of DejaVu Sans at the entry's size, and a gap before them.
  constexpr double kPhoneWidth = 13 * 0.64 * kDirectoryTextSize;
  constexpr double kGap = kDirectoryTextSize;
  double line = kDirectoryTextSize * kLineSpacing;
  // In a narrow box the phone takes at most half the width, which leaves the other half, less the
  // gap, to the name.
  double phone = std::min(kPhoneWidth, box.width / 2);
  DirectoryEntryBoxes b;
  b.name = Rect{box.x, box.y, std::max(0.0, box.width - phone - kGap), line};
  b.phone = Rect{box.x + box.width - phone, box.y, phone, line};
  b.rest = Rect{box.x, box.y + line, box.width, std::max(0.0, box.height - line)};
  return b;
}

Rect directory_heading(Paper paper) {
  PaperSize size = paper_size(paper);
  return Rect{kSide, kTop, size.width - 2 * kSide, kHeadingHeight};
}

Rect directory_footer(Paper paper) {
  PaperSize size = paper_size(paper);
  // Ends kBottom above the page's edge; on Letter it starts at 731, kBandGap below the rows.
  return Rect{kSide, size.height - kBottom - kFooterHeight, size.width - 2 * kSide, kFooterHeight};
}
