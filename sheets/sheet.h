// Label sheets: the page, where its labels are and how big they are. The
// built-in table holds the common address-label sheets; the label
// templates of glabels, when installed, add the rectangular and round
// labels they describe.
//
// Every length is in points (sheets/length.h), measured from the page's
// top-left corner.
#ifndef QUORBEL_SHEETS_SHEET_H
#define QUORBEL_SHEETS_SHEET_H

#include <string>
#include <vector>

enum class LabelShape { Rectangle, Round };

// One grid of labels: `columns` across, `rows` down, the first label's
// top-left corner at (x0, y0), the next one across dx further right, the
// next one down dy lower. A sheet counts its labels grid by grid, each
// across, then down.
struct LabelGrid {
  int columns;
  int rows;
  double x0;
  double y0;
  double dx;
  double dy;
};

// How `quorbel sheets` shows a sheet's lengths.
enum class SheetUnit { Inch, Mm };

struct Sheet {
  std::string name;         // "avery-5160": brand and part, lower case
  std::string description;  // "Address labels"
  double page_width;
  double page_height;
  std::string media;  // the PWG media name of the page: "na_letter_8.5x11in"
  LabelShape shape;
  double label_width;   // a round label: its diameter
  double label_height;  // a round label: its diameter
  double corner;        // the radius of a rectangle's rounded corners
  double margin;        // text keeps this far inside the label's edge
  std::vector<LabelGrid> grids;
  SheetUnit unit;
  // Names under which glabels-data lists the same product ("avery-7160"
  // for avery-l7160): found as this sheet, and not listed a second time.
  std::vector<std::string> other_names = {};
};

// The labels on one sheet, all grids together.
int labels_per_sheet(const Sheet& sheet);

// The built-in sheets, in the order `quorbel sheets` lists them.
const std::vector<Sheet>& builtin_sheets();

// Where glabels keeps its templates: the system's folder, and the user's
// own ($XDG_CONFIG_HOME/libglabels/templates), which glabels saves to.
constexpr const char* kSystemTemplateFolder = "/usr/share/libglabels-3.0/templates";
std::string user_template_folder();

// The sheets a lookup can find: the built-in ones, then those of the
// glabels template folders, read only when a name is not built in.
struct SheetCatalogue {
  std::vector<std::string> template_folders;  // read in this order; a missing folder is skipped
};
SheetCatalogue default_sheet_catalogue();

enum class SheetLookup { Found, Unknown, Several, BadTemplates };

// Whether a typed name is the sheet's as it stands on the box: its whole
// name or its part number alone ("avery-5160", "Avery 5160", "avery5160",
// "5160"; "L7160"), letter case, blanks, dashes and dots aside.
bool sheet_name_matches(const Sheet& sheet, const std::string& typed);

// Finds a sheet by name: its own name in any case, else the one sheet the
// name matches as on the box. Several: `nearest` holds every sheet it
// matches. Unknown: `nearest` holds up to five known names closest to it.
// BadTemplates: a template file could not be read; `error` says which and
// why.
SheetLookup find_sheet(const SheetCatalogue& catalogue, const std::string& name, Sheet& sheet,
                       std::vector<std::string>& nearest, std::string& error);

// Every sheet of the catalogue: built-in first, then the templates' in
// name order, each name once (a built-in sheet wins over a template, and
// over a template of the same product under another name).
bool all_sheets(const SheetCatalogue& catalogue, std::vector<Sheet>& sheets, std::string& error);

// The PWG media name of a page size: the standard name of Letter, Legal,
// A4, A5 and the like, else a custom size in millimetres.
std::string pwg_media_name(double width, double height);

// The edit distance of two names, for the nearest-name list: insertions,
// deletions, changes and swaps of two neighbours, one each.
int name_distance(const std::string& a, const std::string& b);

#endif  // QUORBEL_SHEETS_SHEET_H
