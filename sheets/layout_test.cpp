/*
 * Checks the page arithmetic for labels, envelopes and the directory, partly against worked
 * numbers in points and partly by rules the places have to meet: inside their container, clear of
 * their neighbours, in reading order. Small helpers compare rectangles with a tolerance and look
 * up a sheet by name; the tests then ask for places by index and draw nothing. No test leaves
 * state behind for another, so their order does not matter.
 */
#include "sheets/layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Edges may coincide, and inner may stick out by up to e points, which absorbs the rounding in
// sums such as x + width.
bool inside(const Rect& inner, const Rect& outer, double e = 1e-6) {
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

// Rectangles that only touch do not count: with a ending at 100 and b starting there, 100 < 100 -
// 1e-6 is false.
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width - 1e-6 && b.x < a.x + a.width - 1e-6 && a.y < b.y + b.height - 1e-6 &&
         b.y < a.y + a.height - 1e-6;
}

// The reference points into the list builtin_sheets() gives, so that list has to outlive the call.
const Sheet& builtin(const std::string& name) {
  for (const Sheet& s : builtin_sheets()) {
    if (s.name == name) return s;
  }
  // ADD_FAILURE marks the test failed but lets it run on, so there must be a sheet to return;
  // static keeps the reference valid.
  static Sheet none;
  ADD_FAILURE() << "no built-in sheet " << name;
  return none;
}

}  // namespace

// The published counts; and every label of a full sheet on the page, clear
// of the others, its text area inside it.
TEST(Layout, EveryBuiltInSheetFitsItsPage) {
  struct Case {
    const char* name;
    int labels;
  } cases[] = {
      {"avery-5160", 30}, {"avery-5161", 20}, {"avery-5162", 14}, {"avery-5163", 10}, {"avery-5164", 6},
      {"avery-5167", 80}, {"avery-5195", 60}, {"avery-8160", 30}, {"avery-8163", 10}, {"avery-l7160", 21},
      {"avery-l7161", 18}, {"avery-l7162", 16}, {"avery-l7163", 14}, {"avery-l7165", 8}, {"avery-l7651", 65},
      {"zweckform-3475", 24}, {"a4-70x36", 24},
  };
  for (const Case& c : cases) EXPECT_EQ(c.labels, labels_per_sheet(builtin(c.name))) << c.name;
  for (const Sheet& s : builtin_sheets()) {
    Rect page{0, 0, s.page_width, s.page_height};
    int n = labels_per_sheet(s);
    for (int k = 0; k < n; ++k) {
      LabelPlace p = label_place(s, k, Offset{});
      EXPECT_EQ(0, p.page) << s.name << " label " << k + 1;
      // The tolerance here is 0.05 pt, so a label may pass the paper's edge by that little.
      EXPECT_TRUE(inside(p.label, page, 0.05)) << s.name << " label " << k + 1;
      EXPECT_TRUE(inside(p.text, p.label)) << s.name << " label " << k + 1;
      // Comparing with the earlier labels alone meets each pair once: 80 labels make 3,160 checks.
      for (int j = 0; j < k; ++j) {
        EXPECT_FALSE(overlap(p.label, label_place(s, j, Offset{}).label)) << s.name << " " << j + 1 << " " << k + 1;
      }
    }
    // Three lines of at least the smallest size fit every text area.
    EXPECT_GE(label_text_size(s), kSmallestTextSize) << s.name;
    EXPECT_TRUE(offset_keeps_text_on_page(s, Offset{})) << s.name;
  }
}

TEST(Layout, LabelsCountAcrossThenDownThenSheets) {
  const Sheet& s = builtin("avery-5160");  // 3 x 10, 3/16 in side, 1/2 in top, pitch 2 3/4 in by 1 in
  struct Case {
    long index;
    long page;
    double x;
    double y;
  } cases[] = {
      {0, 0, 13.5, 36},   {1, 0, 211.5, 36},  {2, 0, 409.5, 36},  {3, 0, 13.5, 108},
      {29, 0, 409.5, 684}, {30, 1, 13.5, 36}, {34, 1, 211.5, 108}, {3411, 113, 13.5, 36 + 7 * 72},
  };
  // Index 3411 is 113 x 30 + 21, so place 21 of page 113; 21 is 7 x 3 + 0, so row 7, column 0.
  // Index 34 is place 4 of page 1: row 1, column 1, at x 13.5 + 198 = 211.5.
  for (const Case& c : cases) {
    LabelPlace p = label_place(s, c.index, Offset{});
    EXPECT_EQ(c.page, p.page) << c.index;
    EXPECT_NEAR(c.x, p.label.x, 1e-9) << c.index;
    EXPECT_NEAR(c.y, p.label.y, 1e-9) << c.index;
    EXPECT_NEAR(189, p.label.width, 1e-9);
    EXPECT_NEAR(72, p.label.height, 1e-9);
    // A tenth of an inch inside the edge.
    EXPECT_NEAR(c.x + 7.2, p.text.x, 1e-9);
    EXPECT_NEAR(c.y + 7.2, p.text.y, 1e-9);
    // The margin comes off both sides, 2 x 7.2 pt.
    EXPECT_NEAR(189 - 14.4, p.text.width, 1e-9);
  }
  // Sheet after sheet: the 3,412th label is on the 114th.
  EXPECT_EQ(0, label_place(s, 29, Offset{}).page);
  EXPECT_EQ(1, label_place(s, 30, Offset{}).page);
  EXPECT_EQ(113, label_place(s, 3411, Offset{}).page);
}

TEST(Layout, OffsetMovesEverythingAndMayNotPushTextOffThePage) {
  const Sheet& s = builtin("avery-5160");
  // y grows downward, so the negative one moves the printout up.
  Offset o{mm(1.5), mm(-0.5)};
  LabelPlace moved = label_place(s, 4, o);
  LabelPlace plain = label_place(s, 4, Offset{});
  EXPECT_NEAR(plain.label.x + mm(1.5), moved.label.x, 1e-9);
  EXPECT_NEAR(plain.label.y - mm(0.5), moved.label.y, 1e-9);
  EXPECT_NEAR(plain.text.x + mm(1.5), moved.text.x, 1e-9);

  // 5160's text starts 13.5 + 7.2 pt from the left edge and 36 + 7.2 from the top.
  struct Case {
    Offset offset;
    bool kept;
  } cases[] = {
      {{-20.7, 0}, true}, {{-20.8, 0}, false}, {{20.7, 0}, true}, {{20.8, 0}, false},
      {{0, -43.2}, true}, {{0, -43.3}, false}, {{0, 43.2}, true}, {{0, 43.3}, false},
  };
  // The limits are the same both ways because the sheet is symmetric: the last column's text ends
  // at 409.5 + 189 - 7.2 = 591.3, leaving 20.7 of 612, and the last row's at 684 + 72 - 7.2 =
  // 748.8, leaving 43.2 of 792. A clearance of zero still counts as on the page.
  for (const Case& c : cases) {
    EXPECT_EQ(c.kept, offset_keeps_text_on_page(s, c.offset)) << c.offset.x << "," << c.offset.y;
  }
  // Edge to edge labels keep only their margin.
  const Sheet& edge = builtin("zweckform-3475");
  EXPECT_TRUE(offset_keeps_text_on_page(edge, Offset{mm(-5), 0}));
  EXPECT_FALSE(offset_keeps_text_on_page(edge, Offset{mm(-5.1), 0}));
}

TEST(Layout, RoundLabelsHoldTheirTextInsideTheCircle) {
  Sheet s{};
  s.name = "round";
  s.page_width = 612;
  s.page_height = 792;
  s.shape = LabelShape::Round;
  s.label_width = s.label_height = 144;
  s.margin = 9;
  s.grids = {{2, 2, 36, 36, 200, 200}};
  // Index 3 is the second column of the second row, so its edge starts at 36 + 200 = 236 both ways
  // and its centre lies one radius, 72, further.
  LabelPlace p = label_place(s, 3, Offset{});
  double cx = 236 + 72;
  double cy = 236 + 72;
  for (double x : {p.text.x, p.text.x + p.text.width}) {
    for (double y : {p.text.y, p.text.y + p.text.height}) {
      EXPECT_NEAR(72 - 9, std::hypot(x - cx, y - cy), 1e-9);  // the corners touch the circle inside the margin
    }
  }
  // Many rectangles touch the circle with their corners; this pins the one twice as wide as tall,
  // about 112.7 by 56.3 pt for the radius of 63.
  EXPECT_NEAR(2 * p.text.height, p.text.width, 1e-9);
}

TEST(Layout, EnvelopeBlocks) {
  for (const EnvelopeSize& size : envelope_sizes()) {
    EnvelopeLayout e = envelope_layout(size);
    Rect whole{0, 0, size.width, size.height};
    EXPECT_GT(size.width, size.height) << size.name;  // landscape
    EXPECT_TRUE(inside(e.sender, whole)) << size.name;
    EXPECT_TRUE(inside(e.recipient, whole)) << size.name;
    EXPECT_FALSE(overlap(e.sender, e.recipient)) << size.name;
    // The recipient's block in the lower right half, clear of the bar-code strip.
    EXPECT_GT(e.recipient.x, size.width * 0.4) << size.name;
    EXPECT_GT(e.recipient.y, size.height * 0.4) << size.name;
    EXPECT_LE(e.recipient.y + e.recipient.height, size.height - inches(0.625) + 1e-9) << size.name;
    // Three lines at the smallest size need 3 x 1.17 x 6 = 21.06 pt; a lower block could not hold
    // them even when shrunk.
    EXPECT_GE(e.recipient.height, 3 * kLineSpacing * kSmallestTextSize) << size.name;
    EXPECT_LT(e.sender.x, mm(15)) << size.name;
    EXPECT_LT(e.sender.y, mm(15)) << size.name;
  }
  // The capitals check that case does not matter.
  ASSERT_NE(nullptr, find_envelope("DL"));
  EXPECT_EQ("iso_dl_110x220mm", find_envelope("dl")->media);
  EXPECT_EQ("na_number-10_4.125x9.5in", find_envelope("10")->media);
  EXPECT_EQ(nullptr, find_envelope("c4"));
}

TEST(Layout, DirectoryPagesAsThePrintedOnes) {
  struct Pages {
    long entries;
    long pages;
  } pages[] = {{0, 1}, {1, 1}, {29, 1}, {30, 2}, {31, 2}, {59, 2}, {60, 3}, {3412, 114}};
  // A full last page brings one more, so the count is entries / 30 + 1 in whole numbers: 29 gives
  // 1, 30 gives 2, 3412 gives 113 + 1.
  for (const Pages& p : pages) EXPECT_EQ(p.pages, directory_pages(p.entries)) << p.entries;
  EXPECT_FALSE(directory_page_has_heading(0, 0));
  EXPECT_TRUE(directory_page_has_heading(0, 1));
  // Thirty entries fill page 0, so page 1 is the one without entries; the 31st entry gives it a
  // heading.
  EXPECT_FALSE(directory_page_has_heading(1, 30));
  EXPECT_TRUE(directory_page_has_heading(1, 31));

  for (Paper paper : {Paper::Letter, Paper::A4}) {
    PaperSize size = paper_size(paper);
    Rect whole{0, 0, size.width, size.height};
    Rect heading = directory_heading(paper);
    Rect footer = directory_footer(paper);
    // One full page and the first entry of the next.
    for (long k = 0; k < 31; ++k) {
      DirectoryPlace p = directory_place(paper, k);
      EXPECT_EQ(k / 30, p.page);
      EXPECT_TRUE(inside(p.box, whole));
      EXPECT_GT(p.box.y, heading.y + heading.height);
      EXPECT_LT(p.box.y + p.box.height, footer.y);
      // 35.1 pt, the height of three lines at their full size.
      EXPECT_GE(p.box.height, 3 * kLineSpacing * kDirectoryTextSize) << k;
      // Left, then right, then the next row.
      if (k % 2 == 1) {
        DirectoryPlace left = directory_place(paper, k - 1);
        EXPECT_DOUBLE_EQ(left.box.y, p.box.y);
        EXPECT_GT(p.box.x, left.box.x + left.box.width);
        EXPECT_GT(p.box.x, size.width / 2);
      } else if (k % 30 != 0) {
        // Entry k - 1 is the right one of the row above. The first entry of a page has no row
        // above it, so it is left out.
        EXPECT_GT(p.box.y, directory_place(paper, k - 1).box.y + directory_place(paper, k - 1).box.height);
      }
    }
    EXPECT_DOUBLE_EQ(directory_place(paper, 0).box.y, directory_place(paper, 30).box.y);
  }
}
