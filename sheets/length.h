// Lengths as people write them: a number and its unit. Everything inside
// the program is in PostScript points, 72 to the inch, the unit of a PDF
// page.
#ifndef QUORBEL_SHEETS_LENGTH_H
#define QUORBEL_SHEETS_LENGTH_H

#include <string>

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

constexpr double inches(double n) { return n * kPointsPerInch; }
constexpr double mm(double n) { return n * kPointsPerMm; }

// Reads "1.5mm", "-0.05in", "2cm", "3pt", "1pc" into points. A unit is
// required except for zero ("0" is zero in every unit). False for anything
// else, the number alone included.
bool parse_length(const std::string& text, double& points);

// A shift of the whole printout: right by x, down by y, in points.
struct Offset {
  double x = 0;
  double y = 0;
};

// Reads "X,Y" (each a length, as above; blanks around either allowed).
bool parse_offset(const std::string& text, Offset& offset);

// A length of glabels' template files: a number, then "pt", "in", "mm",
// "cm" or "pc" (in any case, a blank between allowed); a number alone is in
// points; no number is 0, as glabels reads it. False for another unit.
bool parse_template_length(const std::string& text, double& points);

#endif  // QUORBEL_SHEETS_LENGTH_H
