#include "sheets/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/text.h"
#include "sheets/glabels.h"
#include "sheets/length.h"
#include "sheets/settings.h"

namespace {

// The page a built-in sheet is, and the unit its maker gives it in.
struct SheetPage {
  double width;
  double height;
  const char* media;
  SheetUnit unit;
};

constexpr SheetPage kLetter{inches(8.5), inches(11), "na_letter_8.5x11in", SheetUnit::Inch};
constexpr SheetPage kA4{mm(210), mm(297), "iso_a4_210x297mm", SheetUnit::Mm};

// A sheet of one grid, from the manufacturer's published dimensions in the
// page's unit: the label size, the number across and down, the side and
// top margins (to the first label's edge) and the pitch from one label's
// edge to the next.
Sheet grid_sheet(const SheetPage& page, const char* name, const char* description, int columns, int rows,
                 double width, double height, double side, double top, double pitch_across, double pitch_down,
                 double corner, double margin) {
  auto length = [&](double n) { return page.unit == SheetUnit::Inch ? inches(n) : mm(n); };
  return Sheet{name,
               description,
               page.width,
               page.height,
               page.media,
               LabelShape::Rectangle,
               length(width),
               length(height),
               length(corner),
               length(margin),
               {{columns, rows, length(side), length(top), length(pitch_across), length(pitch_down)}},
               page.unit};
}

// The same sheet sold under another part number.
Sheet same_as(const Sheet& sheet, const char* name) {
  Sheet s = sheet;
  s.name = name;
  s.other_names.clear();
  return s;
}

// An Avery A4 sheet, which glabels-data lists without the L or J of its
// part number ("avery-7160" for L7160): the one product, one entry.
Sheet known_to_glabels_as(Sheet sheet, const char* glabels_name) {
  sheet.other_names.push_back(glabels_name);
  return sheet;
}

std::vector<Sheet> make_builtin_sheets() {
  // Letter, Avery's laser parts; the 8000s are the same sheets for inkjets.
  // 1/3 and 2/3 inch rows fill the page between half-inch top and bottom margins.
  // glabels' own Avery 5160 puts the columns 5/32 in from the edge, 5/32 apart;
  // the sheet, and every other maker's copy of it, has 3/16 and 1/8.
  Sheet s5160 = grid_sheet(kLetter, "avery-5160", "Address labels", 3, 10, 2.625, 1, 0.1875, 0.5, 2.75, 1, 0.0625, 0.1);
  Sheet s5161 = grid_sheet(kLetter, "avery-5161", "Address labels", 2, 10, 4, 1, 0.15625, 0.5, 4.1875, 1, 0.0625, 0.1);
  Sheet s5162 = grid_sheet(kLetter, "avery-5162", "Address labels", 2, 7, 4, 4.0 / 3, 0.15625, 5.0 / 6, 4.1875, 4.0 / 3,
                           0.0625, 0.1);
  Sheet s5163 = grid_sheet(kLetter, "avery-5163", "Shipping labels", 2, 5, 4, 2, 0.15625, 0.5, 4.1875, 2, 0.125, 0.125);
  Sheet s5164 = grid_sheet(kLetter, "avery-5164", "Shipping labels", 2, 3, 4, 10.0 / 3, 0.15625, 0.5, 4.1875, 10.0 / 3,
                           0.125, 0.125);
  Sheet s5167 = grid_sheet(kLetter, "avery-5167", "Return address labels", 4, 20, 1.75, 0.5, 0.28125, 0.5, 2.0625, 0.5,
                           0.0625, 0.0625);
  Sheet s5195 = grid_sheet(kLetter, "avery-5195", "Return address labels", 4, 15, 1.75, 2.0 / 3, 0.28125, 0.5, 2.0625,
                           2.0 / 3, 0.0625, 0.0625);
  // A4, Avery (Zweckform) laser parts; the J8000s are the inkjet ones.
  // glabels' Avery A4 templates, in points, miss Avery's millimetres by up to
  // 1.4 mm; the other makers' copies of these sheets agree with the figures here.
  // L7651 sits 10.9 mm from the top, 0.4 mm lower than centred.
  Sheet l7160 = grid_sheet(kA4, "avery-l7160", "Address labels", 3, 7, 63.5, 38.1, 7.21, 15.15, 66.04, 38.1, 1.75, 2.5);
  Sheet l7161 = grid_sheet(kA4, "avery-l7161", "Address labels", 3, 6, 63.5, 46.6, 7.21, 8.7, 66.04, 46.6, 2.47, 2.5);
  Sheet l7162 = grid_sheet(kA4, "avery-l7162", "Address labels", 2, 8, 99.1, 33.9, 4.65, 12.9, 101.6, 33.9, 1.75, 2.5);
  Sheet l7163 = grid_sheet(kA4, "avery-l7163", "Address labels", 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1, 1.75, 2.5);
  Sheet l7165 = grid_sheet(kA4, "avery-l7165", "Parcel labels", 2, 4, 99.1, 67.7, 4.65, 13.1, 101.6, 67.7, 1.75, 3);
  Sheet l7651 =
      grid_sheet(kA4, "avery-l7651", "Mini address labels", 5, 13, 38.1, 21.2, 4.67, 10.9, 40.64, 21.2, 1.75, 1.5);
  // Square-cut labels edge to edge across the page, as Herma and Zweckform
  // make them: the text keeps clear of the page's unprintable edge.
  Sheet a4_70x36 = grid_sheet(kA4, "zweckform-3475", "Address labels 70 x 36 mm (Herma, Zweckform)", 3, 8, 70, 36, 0,
                              4.5, 70, 36, 0, 5);
  return {
      s5160, s5161, s5162, s5163, s5164, s5167, s5195,
      same_as(s5160, "avery-8160"), same_as(s5161, "avery-8161"), same_as(s5162, "avery-8162"),
      same_as(s5163, "avery-8163"), same_as(s5164, "avery-8164"), same_as(s5167, "avery-8167"),
      same_as(s5195, "avery-8195"),
      known_to_glabels_as(l7160, "avery-7160"), known_to_glabels_as(l7161, "avery-7161"),
      known_to_glabels_as(l7162, "avery-7162"), known_to_glabels_as(l7163, "avery-7163"),
      known_to_glabels_as(l7165, "avery-7165"), l7651,
      same_as(l7160, "avery-j8160"), same_as(l7161, "avery-j8161"), same_as(l7162, "avery-j8162"),
      same_as(l7163, "avery-j8163"), same_as(l7165, "avery-j8165"), same_as(l7651, "avery-j8651"),
      a4_70x36, same_as(a4_70x36, "a4-70x36"),
  };
}

// How far a typed name is from a known one: from the whole name or from
// its part alone, so that "5160" and "avery5160" both find avery-5160.
int distance_to(const std::string& typed, const std::string& known) {
  int d = name_distance(typed, known);
  size_t dash = known.find('-');
  if (dash != std::string::npos) d = std::min(d, name_distance(typed, known.substr(dash + 1)));
  return d;
}

// The five closest names; among names as close, the built-in sheets first,
// since they are the ones most people mean.
std::vector<std::string> nearest_names(const std::string& typed, const std::vector<std::string>& names) {
  struct Scored {
    int distance;
    bool builtin;
    std::string name;
    bool operator<(const Scored& o) const {
      if (distance != o.distance) return distance < o.distance;
      if (builtin != o.builtin) return builtin;
      return name < o.name;
    }
  };
  std::vector<Scored> scored;
  for (const std::string& n : names) {
    bool builtin = std::any_of(builtin_sheets().begin(), builtin_sheets().end(),
                               [&](const Sheet& s) { return s.name == n; });
    scored.push_back({distance_to(typed, n), builtin, n});
  }
  std::sort(scored.begin(), scored.end());
  std::vector<std::string> nearest;
  for (size_t k = 0; k < scored.size() && nearest.size() < 5; ++k) nearest.push_back(scored[k].name);
  return nearest;
}

bool template_sheets(const SheetCatalogue& catalogue, std::vector<Sheet>& sheets, std::string& error) {
  sheets.clear();
  return read_template_folders(catalogue.template_folders, sheets, error);
}

// A name as it is compared with what was typed: small letters, without
// blanks, dashes, underscores and dots.
std::string name_key(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c != ' ' && c != '-' && c != '_' && c != '.') key += ascii_lower(c);
  }
  return key;
}

// Whether a template is a built-in sheet, under its name or another.
bool is_builtin(const std::string& name) {
  for (const Sheet& b : builtin_sheets()) {
    if (b.name == name) return true;
    for (const std::string& other : b.other_names) {
      if (other == name) return true;
    }
  }
  return false;
}

// The sheets a lookup and the list offer: the built-in ones, then each
// template name once (the last file read wins, so the user's own templates
// come before the system's), leaving out those that are built in.
std::vector<Sheet> offered_sheets(const std::vector<Sheet>& templates) {
  std::vector<Sheet> sheets = builtin_sheets();
  std::map<std::string, const Sheet*> by_name;
  for (const Sheet& s : templates) by_name[s.name] = &s;
  for (const auto& entry : by_name) {
    if (!is_builtin(entry.first)) sheets.push_back(*entry.second);
  }
  return sheets;
}

}  // namespace

int labels_per_sheet(const Sheet& sheet) {
  int n = 0;
  for (const LabelGrid& g : sheet.grids) n += g.columns * g.rows;
  return n;
}

const std::vector<Sheet>& builtin_sheets() {
  static const std::vector<Sheet> sheets = make_builtin_sheets();
  return sheets;
}

std::string user_template_folder() { return user_config_path("libglabels/templates"); }

SheetCatalogue default_sheet_catalogue() {
  SheetCatalogue catalogue;
  catalogue.template_folders.push_back(kSystemTemplateFolder);
  std::string user = user_template_folder();
  if (!user.empty()) catalogue.template_folders.push_back(user);
  return catalogue;
}

bool sheet_name_matches(const Sheet& sheet, const std::string& typed) {
  std::string key = name_key(typed);
  if (key.empty()) return false;
  std::vector<std::string> names = sheet.other_names;
  names.push_back(sheet.name);
  for (const std::string& n : names) {
    if (name_key(n) == key) return true;
    size_t dash = n.find('-');
    if (dash != std::string::npos && name_key(n.substr(dash + 1)) == key) return true;
  }
  return false;
}

SheetLookup find_sheet(const SheetCatalogue& catalogue, const std::string& name, Sheet& sheet,
                       std::vector<std::string>& nearest, std::string& error) {
  std::string wanted = ascii_lowered(name);
  for (const Sheet& s : builtin_sheets()) {
    if (s.name == wanted) {
      sheet = s;
      return SheetLookup::Found;
    }
  }
  std::vector<Sheet> templates;
  if (!template_sheets(catalogue, templates, error)) return SheetLookup::BadTemplates;
  std::vector<Sheet> offered = offered_sheets(templates);
  for (const Sheet& s : offered) {
    if (s.name == wanted) {
      sheet = s;
      return SheetLookup::Found;
    }
  }
  std::vector<const Sheet*> matches;
  for (const Sheet& s : offered) {
    if (sheet_name_matches(s, name)) matches.push_back(&s);
  }
  if (matches.size() == 1) {
    sheet = *matches[0];
    return SheetLookup::Found;
  }
  nearest.clear();
  if (matches.size() > 1) {
    for (const Sheet* s : matches) nearest.push_back(s->name);
    return SheetLookup::Several;
  }
  std::vector<std::string> names;
  for (const Sheet& s : offered) names.push_back(s.name);
  nearest = nearest_names(wanted, names);
  return SheetLookup::Unknown;
}

bool all_sheets(const SheetCatalogue& catalogue, std::vector<Sheet>& sheets, std::string& error) {
  std::vector<Sheet> templates;
  if (!template_sheets(catalogue, templates, error)) return false;
  sheets = offered_sheets(templates);
  return true;
}

std::string pwg_media_name(double width, double height) {
  struct Named {
    const char* name;
    double width;
    double height;
  };
  static const Named kNamed[] = {
      {"na_letter_8.5x11in", inches(8.5), inches(11)},    {"na_legal_8.5x14in", inches(8.5), inches(14)},
      {"na_executive_7.25x10.5in", inches(7.25), inches(10.5)}, {"iso_a3_297x420mm", mm(297), mm(420)},
      {"iso_a4_210x297mm", mm(210), mm(297)},             {"iso_a5_148x210mm", mm(148), mm(210)},
      {"iso_a6_105x148mm", mm(105), mm(148)},             {"iso_sra3_320x450mm", mm(320), mm(450)},
      {"na_number-10_4.125x9.5in", inches(4.125), inches(9.5)}, {"iso_dl_110x220mm", mm(110), mm(220)},
      {"iso_c5_162x229mm", mm(162), mm(229)},             {"iso_c6_114x162mm", mm(114), mm(162)},
  };
  // Media are named upright, the shorter side first.
  double w = std::min(width, height);
  double h = std::max(width, height);
  for (const Named& n : kNamed) {
    if (std::fabs(n.width - w) < 1 && std::fabs(n.height - h) < 1) return n.name;
  }
  // To a tenth of a millimetre, rounded half up (the lengths are positive),
  // without libm's round: the full-screen module loads no libm.
  auto tenths = [](double points) {
    return static_cast<double>(static_cast<long long>(points / kPointsPerMm * 10 + 0.5)) / 10;
  };
  char size[64];
  std::snprintf(size, sizeof size, "%gx%gmm", tenths(w), tenths(h));
  return std::string("custom_") + size + "_" + size;
}

int name_distance(const std::string& a, const std::string& b) {
  // Edits of one character, and two neighbours swapped ("5106" for "5160"),
  // each count one; three rows of the table are enough.
  size_t m = b.size();
  std::vector<int> before(m + 1), previous(m + 1), row(m + 1);
  for (size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= m; ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    before.swap(previous);
    previous.swap(row);
  }
  return previous[m];
}
