/*
 * Checks how text becomes points in the three parsers: the strict one for a single length, the
 * offset parser that applies it to both halves of a pair, and the lenient one for template files.
 * Tables pair each text with the expected verdict and value.
 */
#include "sheets/length.h"

#include <gtest/gtest.h>

TEST(Length, NumbersWithTheirUnits) {
  struct Case {
    const char* text;
    bool ok;
    double points;
  } cases[] = {
      {"1in", true, 72},       {"0.05in", true, 3.6},   {"-0.5mm", true, -0.5 * 72 / 25.4},
      {"1.5mm", true, 1.5 * 72 / 25.4}, {"2cm", true, 20 * 72 / 25.4}, {"12pt", true, 12},
      {"1pc", true, 12},       {" 3mm ", true, 3 * 72 / 25.4}, {"+.5in", true, 36},
      {"0", true, 0},          {"-0", true, 0},         {"0.0", true, 0},
      // A number without its unit could be anything, so it is refused.
      {"1.5", false, 0},       {"3", false, 0},         {"mm", false, 0},
      {"", false, 0},          {"1.5 mm", false, 0},    {"1,5mm", false, 0},
      {"1e3mm", false, 0},     {"0x10pt", false, 0},    {"1.2.3mm", false, 0},
      {"1MM", false, 0},       {"inf in", false, 0},    {"--1mm", false, 0},
  };
  // Most refusals come from what is left after the number, which must match a unit exactly:
  // "1e3mm" leaves "e3mm", "1,5mm" leaves ",5mm", "1.5 mm" leaves a blank before the unit.
  for (const Case& c : cases) {
    // A start value no case expects, so that a parser returning true without storing a zero fails.
    double points = -999;
    EXPECT_EQ(c.ok, parse_length(c.text, points)) << c.text;
    if (c.ok) {
      EXPECT_NEAR(c.points, points, 1e-9) << c.text;
    }
  }
}

TEST(Length, OffsetsAreTwoLengths) {
  struct Case {
    const char* text;
    bool ok;
    double x;
    double y;
  } cases[] = {
      {"1.5mm,-0.5mm", true, 1.5 * 72 / 25.4, -0.5 * 72 / 25.4},
      {"0.05in,0", true, 3.6, 0},
      {"0,0", true, 0, 0},
      {" 1pt , 2pt ", true, 1, 2},
      {"1mm", false, 0, 0},
      {"1mm,", false, 0, 0},
      {",1mm", false, 0, 0},
      {"1mm,2", false, 0, 0},
      {"1mm,2mm,3mm", false, 0, 0},
      {"1mm;2mm", false, 0, 0},
  };
  for (const Case& c : cases) {
    Offset o{-9, -9};
    EXPECT_EQ(c.ok, parse_offset(c.text, o)) << c.text;
    if (c.ok) {
      EXPECT_NEAR(c.x, o.x, 1e-9) << c.text;
      EXPECT_NEAR(c.y, o.y, 1e-9) << c.text;
    } else {
      // In "1mm," the first half reads well, so x stays at -9 only because the offset is assigned
      // after both halves succeed.
      EXPECT_EQ(-9, o.x) << c.text;  // untouched
    }
  }
}

TEST(Length, TemplateLengthsArePointsWithoutAUnit) {
  double points = 0;
  EXPECT_TRUE(parse_template_length("181.4", points));
  EXPECT_DOUBLE_EQ(181.4, points);
  EXPECT_TRUE(parse_template_length("0.15625in", points));
  EXPECT_DOUBLE_EQ(11.25, points);
  EXPECT_TRUE(parse_template_length("3.93386e-16pt", points));
  EXPECT_NEAR(0, points, 1e-12);
  EXPECT_TRUE(parse_template_length("1E2", points));
  EXPECT_DOUBLE_EQ(100, points);
  EXPECT_TRUE(parse_template_length("2 IN", points));
  EXPECT_DOUBLE_EQ(144, points);
  // points still holds 144 here, so the next check proves that a zero was really stored.
  EXPECT_TRUE(parse_template_length("in", points));  // glabels reads 0
  EXPECT_DOUBLE_EQ(0, points);
  EXPECT_TRUE(parse_template_length("", points));
  EXPECT_DOUBLE_EQ(0, points);
  // A missing number is allowed, but "wide" is then taken as the unit, which is unknown.
  EXPECT_FALSE(parse_template_length("wide", points));
  EXPECT_FALSE(parse_template_length("3furlongs", points));
}
