/*
 * Looks up the postal code of a state or province by its written name. The name is first folded to
 * bare upper-case ASCII, then compared whole with the keys of a constant table, which are stored
 * already folded. A key and the folding must therefore agree: a change to one needs a look at the
 * other.
 */
#include "contacts/region.h"

#include <string>

#include "contacts/charset.h"

namespace {

// Fold for comparing names: ASCII letters upper-cased, accents of the
// French province names taken off, blanks, dots and hyphens dropped.
void fold_region(std::string_view text, std::string& out) {
  // Cleared first, so the result is this name alone.
  out.clear();
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    char32_t c = next_code_point(at, end);
    if (c == ' ' || c == '.' || c == '-' || c == '\'' || c == '\t') continue;
    // The accent lines below give capitals directly, so "é" and "É" both end as E.
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == 0xE9 || c == 0xC9 || c == 0xE8 || c == 0xC8) c = 'E';
    if (c == 0xEE || c == 0xCE) c = 'I';
    if (c == 0xF4 || c == 0xD4) c = 'O';
    // No key holds a '?', so a name with another non-ASCII character matches nothing, and the cast
    // below stays within ASCII.
    if (c > 0x7F) c = '?';
    out.push_back(static_cast<char>(c));
  }
}

struct Region {
  const char* folded;
  const char* code;
};

// A key must be written as fold_region leaves it: "Washington D.C." arrives as WASHINGTONDC, and a
// key with a blank or a small letter would never match. Several keys may share a code.
constexpr Region kRegions[] = {
    {"ALABAMA", "AL"},
    {"ALASKA", "AK"},
    {"ARIZONA", "AZ"},
    {"ARKANSAS", "AR"},
    {"CALIFORNIA", "CA"},
    {"COLORADO", "CO"},
    {"CONNECTICUT", "CT"},
    {"DELAWARE", "DE"},
    {"DISTRICTOFCOLUMBIA", "DC"},
    {"WASHINGTONDC", "DC"},
    {"FLORIDA", "FL"},
    {"GEORGIA", "GA"},
    {"HAWAII", "HI"},
    {"IDAHO", "ID"},
    {"ILLINOIS", "IL"},
    {"INDIANA", "IN"},
    {"IOWA", "IA"},
    {"KANSAS", "KS"},
    {"KENTUCKY", "KY"},
    {"LOUISIANA", "LA"},
    {"MAINE", "ME"},
    {"MARYLAND", "MD"},
    {"MASSACHUSETTS", "MA"},
    {"MICHIGAN", "MI"},
    {"MINNESOTA", "MN"},
    {"MISSISSIPPI", "MS"},
    {"MISSOURI", "MO"},
    {"MONTANA", "MT"},
    {"NEBRASKA", "NE"},
    {"NEVADA", "NV"},
    {"NEWHAMPSHIRE", "NH"},
    {"NEWJERSEY", "NJ"},
    {"NEWMEXICO", "NM"},
    {"NEWYORK", "NY"},
    {"NORTHCAROLINA", "NC"},
    {"NORTHDAKOTA", "ND"},
    {"OHIO", "OH"},
    {"OKLAHOMA", "OK"},
    {"OREGON", "OR"},
    {"PENNSYLVANIA", "PA"},
    {"RHODEISLAND", "RI"},
    {"SOUTHCAROLINA", "SC"},
    {"SOUTHDAKOTA", "SD"},
    {"TENNESSEE", "TN"},
    {"TEXAS", "TX"},
    {"UTAH", "UT"},
    {"VERMONT", "VT"},
    {"VIRGINIA", "VA"},
    {"WASHINGTON", "WA"},
    {"WESTVIRGINIA", "WV"},
    {"WISCONSIN", "WI"},
    {"WYOMING", "WY"},
    {"PUERTORICO", "PR"},
    {"GUAM", "GU"},
    {"USVIRGINISLANDS", "VI"},
    {"AMERICANSAMOA", "AS"},
    {"NORTHERNMARIANAISLANDS", "MP"},
    // Canada, in English and in French.
    {"ALBERTA", "AB"},
    {"BRITISHCOLUMBIA", "BC"},
    {"COLOMBIEBRITANNIQUE", "BC"},
    {"MANITOBA", "MB"},
    {"NEWBRUNSWICK", "NB"},
    {"NOUVEAUBRUNSWICK", "NB"},
    {"NEWFOUNDLANDANDLABRADOR", "NL"},
    {"NEWFOUNDLAND", "NL"},
    {"TERRENEUVEETLABRADOR", "NL"},
    {"NOVASCOTIA", "NS"},
    {"NOUVELLEECOSSE", "NS"},
    {"NORTHWESTTERRITORIES", "NT"},
    {"TERRITOIRESDUNORDOUEST", "NT"},
    {"NUNAVUT", "NU"},
    {"ONTARIO", "ON"},
    {"PRINCEEDWARDISLAND", "PE"},
    {"ILEDUPRINCEEDOUARD", "PE"},
    {"QUEBEC", "QC"},
    {"SASKATCHEWAN", "SK"},
    {"YUKON", "YT"},
    {"YUKONTERRITORY", "YT"},
};

}  // namespace

const char* region_code(std::string_view name) {
  std::string folded;
  fold_region(name, folded);
  // The whole name must be equal, so the order of the table does not matter and "NY" itself gives
  // nullptr. The code returned is a string literal, which the caller does not free.
  for (const Region& r : kRegions)
    if (folded == r.folded) return r.code;
  return nullptr;
}
