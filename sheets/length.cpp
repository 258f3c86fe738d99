#include "sheets/length.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace {

struct Unit {
  const char* name;
  double points;
};

constexpr Unit kUnits[] = {
    {"mm", kPointsPerMm}, {"cm", 10 * kPointsPerMm}, {"in", kPointsPerInch}, {"pt", 1.0}, {"pc", 12.0},
};

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The number at the start of text: an optional sign, digits with at most
// one point, at least one digit, and with `exponent` an exponent ("e-16",
// which template files hold). Gives how many bytes it took, 0 for none.
// strtod would also take hex, "inf" and the locale's comma.
size_t read_number(const std::string& text, double& value, bool exponent) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return 0;
  if (exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    size_t first = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j > first) i = j;
  }
  // The C locale reads the point; the text has nothing else strtod could take.
  value = std::strtod(text.substr(0, i).c_str(), nullptr);
  return std::isfinite(value) ? i : 0;
}

// `value` of the unit named `unit` in points; false for a unit not known.
bool in_unit(double value, const std::string& unit, double& points) {
  for (const Unit& u : kUnits) {
    if (unit == u.name) {
      points = value * u.points;
      // 1e308in is a number, but no length: it overflows to infinity.
      return std::isfinite(points);
    }
  }
  return false;
}

bool parse_with_unit(const std::string& raw, double& points) {
  std::string text = trimmed(raw);
  double value = 0;
  size_t n = read_number(text, value, false);
  if (n == 0) return false;
  std::string unit = text.substr(n);
  if (unit.empty()) {
    if (value != 0) return false;
    points = 0;
    return true;
  }
  return in_unit(value, unit, points);
}

}  // namespace

bool parse_length(const std::string& text, double& points) { return parse_with_unit(text, points); }

// Read as glabels reads them: the number may be missing (0), the unit may
// follow a blank and be in any case; only a unit it does not know is wrong.
bool parse_template_length(const std::string& raw, double& points) {
  std::string text = trimmed(raw);
  double value = 0;
  size_t n = read_number(text, value, true);
  std::string unit = ascii_lowered(trimmed(text.substr(n)));
  if (unit.empty()) {
    points = value;
    return true;
  }
  return in_unit(value, unit, points);
}

bool parse_offset(const std::string& text, Offset& offset) {
  size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
  Offset o;
  if (!parse_length(text.substr(0, comma), o.x) || !parse_length(text.substr(comma + 1), o.y)) return false;
  offset = o;
  return true;
}
