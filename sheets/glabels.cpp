#include "sheets/glabels.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

#include "platform/io.h"
#include "platform/text.h"
#include "sheets/length.h"

// pugixml's XPath, which Quorbel never runs, names the C library's fmod for
// its `mod` operator, and fmod lives in libm, which nothing else of the
// full-screen module needs. This exact fmod (the remainder of x / y
// truncated towards zero, without the errno of a domain error) takes its
// place inside each module (whose version script keeps it local), so that
// no start loads libm.
extern "C" double fmod(double x, double y) noexcept {
  if (std::isnan(x) || std::isnan(y) || std::isinf(x) || y == 0) return std::numeric_limits<double>::quiet_NaN();
  double r = std::fabs(x);
  double a = std::fabs(y);
  if (std::isinf(y) || r < a) return x;
  // Long division in binary, by a times powers of two (each exact): while
  // r < 2 * step, subtracting step when it fits is exact, the two being
  // within a factor of two of each other.
  double step = a;
  while (step <= r / 2) step *= 2;
  for (;;) {
    if (step <= r) r -= step;
    if (step == a) break;
    step /= 2;
  }
  return std::copysign(r, x);
}

namespace {

struct Paper {
  std::string id;
  double width;
  double height;
};

// The papers templates name most, for a folder without paper-sizes.xml.
std::vector<Paper> builtin_papers() {
  return {
      {"A4", mm(210), mm(297)},          {"US-Letter", inches(8.5), inches(11)}, {"US-Legal", inches(8.5), inches(14)},
      {"A3", mm(297), mm(420)},          {"A5", mm(148), mm(210)},               {"A6", mm(105), mm(148)},
      {"SRA3", mm(320), mm(450)},        {"US-Executive", inches(7.25), inches(10.5)},
  };
}

// A template that is another part's sheet under its own name.
struct Equivalent {
  std::string brand;
  std::string part;
  std::string same_as;
  std::string description;
};

// One file being read: its name and text, for the line of an error.
struct Source {
  std::string path;
  std::string text;
  int line_of(const pugi::xml_node& node) const {
    ptrdiff_t offset = node.offset_debug();
    if (offset < 0) return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min<size_t>(offset, text.size()), '\n'));
  }
};

// A brand or part as it stands in a sheet's name: small letters, a hyphen
// for each blank.
std::string name_part(const std::string& text) {
  std::string s = ascii_lowered(text);
  std::replace(s.begin(), s.end(), ' ', '-');
  return s;
}

std::string sheet_name(const std::string& brand, const std::string& part) { return name_part(brand) + "-" + name_part(part); }

bool fail(const Source& source, const pugi::xml_node& node, const std::string& why, std::string& error) {
  error = source.path + ":" + std::to_string(source.line_of(node)) + ": " + why;
  return false;
}

bool length_attribute(const Source& source, const pugi::xml_node& node, const char* name, double& value,
                      std::string& error, bool required = true) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) {
    if (!required) return true;
    return fail(source, node, std::string(node.name()) + " without " + name, error);
  }
  if (!parse_template_length(a.value(), value)) {
    return fail(source, node, std::string(name) + "=\"" + a.value() + "\" is not a length", error);
  }
  return true;
}

bool count_attribute(const Source& source, const pugi::xml_node& node, const char* name, int& value,
                     std::string& error) {
  const char* text = node.attribute(name).value();
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (*text == 0 || *end != 0 || n < 1 || n > 1000) {
    return fail(source, node, std::string("Layout ") + name + "=\"" + text + "\" is not a count", error);
  }
  value = static_cast<int>(n);
  return true;
}

bool read_label(const Source& source, const pugi::xml_node& label, Sheet& sheet, std::string& error) {
  if (std::strcmp(label.name(), "Label-round") == 0) {
    double radius = 0;
    if (!length_attribute(source, label, "radius", radius, error)) return false;
    sheet.shape = LabelShape::Round;
    sheet.label_width = sheet.label_height = 2 * radius;
    sheet.corner = 0;
  } else {
    sheet.shape = LabelShape::Rectangle;
    if (!length_attribute(source, label, "width", sheet.label_width, error) ||
        !length_attribute(source, label, "height", sheet.label_height, error) ||
        !length_attribute(source, label, "round", sheet.corner, error, false)) {
      return false;
    }
  }
  if (sheet.label_width <= 0 || sheet.label_height <= 0) return fail(source, label, "a label without size", error);
  // Text needs some room from the edge even where the template gives none.
  sheet.margin = inches(1.0 / 16);
  pugi::xml_node margin = label.child("Markup-margin");
  if (margin && !length_attribute(source, margin, "size", sheet.margin, error)) return false;
  for (pugi::xml_node layout : label.children("Layout")) {
    LabelGrid grid{};
    if (!count_attribute(source, layout, "nx", grid.columns, error) ||
        !count_attribute(source, layout, "ny", grid.rows, error) ||
        !length_attribute(source, layout, "x0", grid.x0, error) ||
        !length_attribute(source, layout, "y0", grid.y0, error) ||
        !length_attribute(source, layout, "dx", grid.dx, error, grid.columns > 1) ||
        !length_attribute(source, layout, "dy", grid.dy, error, grid.rows > 1)) {
      return false;
    }
    sheet.grids.push_back(grid);
  }
  if (sheet.grids.empty()) return fail(source, label, std::string(label.name()) + " without Layout", error);
  return true;
}

// The bounds of a sane sheet: no page larger than a PDF page may be
// (200 inches), no length outside it, no more labels a sheet than kMaxLabels.
// Whatever a template says, the arithmetic of a page job then stays small.
constexpr double kMaxLength = 14400;  // points
constexpr long kMaxLabels = 10000;

bool within_bounds(const Source& source, const pugi::xml_node& node, const pugi::xml_node& label, const Sheet& sheet,
                   std::string& error) {
  auto sane = [](double v) { return std::isfinite(v) && v >= -kMaxLength && v <= kMaxLength; };
  if (!(sheet.page_width > 0 && sheet.page_height > 0 && sane(sheet.page_width) && sane(sheet.page_height)))
    return fail(source, node, "a page outside 0 to 200 inches", error);
  if (!sane(sheet.label_width) || !sane(sheet.label_height) || !sane(sheet.corner) || !sane(sheet.margin) ||
      sheet.margin < 0)
    return fail(source, label, "a label or margin outside 0 to 200 inches", error);
  long labels = 0;
  for (const LabelGrid& g : sheet.grids) {
    if (!sane(g.x0) || !sane(g.y0) || !sane(g.dx) || !sane(g.dy))
      return fail(source, label, "a Layout outside 200 inches", error);
    labels += static_cast<long>(g.columns) * g.rows;
  }
  if (labels > kMaxLabels)
    return fail(source, label, std::to_string(labels) + " labels a sheet, more than " + std::to_string(kMaxLabels),
                error);
  return true;
}

// Reads one Template. `taken` is false for a template of a kind left out.
bool read_template(const Source& source, const pugi::xml_node& node, const std::vector<Paper>& papers,
                   std::vector<Sheet>& sheets, std::vector<Equivalent>& equivalents, std::string& error) {
  std::string brand = node.attribute("brand").value();
  std::string part = node.attribute("part").value();
  if (brand.empty() || part.empty()) return fail(source, node, "Template without brand or part", error);
  std::string description = node.attribute("_description").value();
  if (description.empty()) description = node.attribute("description").value();
  if (node.attribute("equiv")) {
    equivalents.push_back({brand, part, node.attribute("equiv").value(), description});
    return true;
  }

  pugi::xml_node label;
  for (pugi::xml_node child : node.children()) {
    if (std::strncmp(child.name(), "Label-", 6) == 0) {
      label = child;
      break;
    }
  }
  if (!label) return fail(source, node, "Template " + brand + " " + part + " without a label", error);
  if (std::strcmp(label.name(), "Label-rectangle") != 0 && std::strcmp(label.name(), "Label-round") != 0) {
    return true;  // CD and elliptic labels
  }

  Sheet sheet{};
  sheet.name = sheet_name(brand, part);
  sheet.description = description;
  std::string size = node.attribute("size").value();
  if (size.empty()) return fail(source, node, "Template " + brand + " " + part + " without size", error);
  if (size == "Other" || size == "other") {
    if (!length_attribute(source, node, "width", sheet.page_width, error) ||
        !length_attribute(source, node, "height", sheet.page_height, error)) {
      return false;
    }
  } else {
    auto paper = std::find_if(papers.begin(), papers.end(), [&](const Paper& p) { return p.id == size; });
    if (paper == papers.end()) return true;  // a paper glabels itself would not know
    sheet.page_width = paper->width;
    sheet.page_height = paper->height;
  }
  if (!read_label(source, label, sheet, error) || !within_bounds(source, node, label, sheet, error)) return false;
  sheet.media = pwg_media_name(sheet.page_width, sheet.page_height);
  sheet.unit = size.rfind("US-", 0) == 0 ? SheetUnit::Inch : SheetUnit::Mm;
  sheets.push_back(sheet);
  return true;
}

// Template files are read only when regular and at most this long (glabels'
// own largest is under 100 KiB).
constexpr size_t kTemplateLimit = 4 * 1024 * 1024;

bool load(const std::string& path, Source& source, pugi::xml_document& document, std::string& error) {
  int e = 0;
  SmallFile read = read_small_file(path, kTemplateLimit, source.text, e);
  if (read != SmallFile::Read) {
    error = path + ": cannot be read: " + small_file_problem(read, kTemplateLimit, e);
    return false;
  }
  source.path = path;
  pugi::xml_parse_result parsed = document.load_buffer(source.text.data(), source.text.size());
  if (!parsed) {
    int line = 1 + static_cast<int>(std::count(source.text.begin(),
                                               source.text.begin() + std::min<size_t>(parsed.offset, source.text.size()),
                                               '\n'));
    error = path + ":" + std::to_string(line) + ": not well-formed XML: " + parsed.description();
    return false;
  }
  return true;
}

void read_papers(const std::string& path, std::vector<Paper>& papers) {
  pugi::xml_document document;
  std::string text;
  int e = 0;
  if (read_small_file(path, kTemplateLimit, text, e) != SmallFile::Read ||
      !document.load_buffer(text.data(), text.size()))
    return;
  for (pugi::xml_node node : document.child("Glabels-paper-sizes").children("Paper-size")) {
    Paper paper{node.attribute("id").value(), 0, 0};
    if (paper.id.empty() || !parse_template_length(node.attribute("width").value(), paper.width) ||
        !parse_template_length(node.attribute("height").value(), paper.height)) {
      continue;
    }
    papers.push_back(paper);
  }
}

bool ends_with(const std::string& s, const char* end) {
  size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

std::vector<std::string> folder_files(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name[0] != '.' && (ends_with(name, ".xml") || ends_with(name, ".template"))) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool read_template_folders(const std::vector<std::string>& folders, std::vector<Sheet>& sheets, std::string& error) {
  std::vector<Paper> papers = builtin_papers();
  for (const std::string& folder : folders) read_papers(folder + "/paper-sizes.xml", papers);

  std::vector<Equivalent> equivalents;
  struct Part {
    std::string brand;
    std::string part;
    size_t sheet;  // its index in sheets
  };
  std::vector<Part> parts;  // of each sheet read, for equiv
  for (const std::string& folder : folders) {
    for (const std::string& name : folder_files(folder)) {
      Source source;
      pugi::xml_document document;
      if (!load(folder + "/" + name, source, document, error)) return false;
      pugi::xml_node root = document.document_element();
      if (std::strcmp(root.name(), "Glabels-templates") != 0) {
        if (ends_with(name, ".xml")) continue;  // paper sizes, categories, vendors
        return fail(source, root, "not a glabels template file", error);
      }
      for (pugi::xml_node node : root.children("Template")) {
        size_t before = sheets.size();
        if (!read_template(source, node, papers, sheets, equivalents, error)) return false;
        if (sheets.size() > before) {
          parts.push_back({name_part(node.attribute("brand").value()), name_part(node.attribute("part").value()), before});
        }
      }
    }
  }

  // Each equivalent is its part's sheet under its own name. An equivalent
  // of a left-out kind, or of a part no file has, is left out too; an
  // equivalent of an equivalent is found when it comes later.
  for (const Equivalent& e : equivalents) {
    std::string brand = name_part(e.brand);
    std::string same_as = name_part(e.same_as);
    for (size_t k = 0; k < parts.size(); ++k) {
      if (parts[k].brand != brand || parts[k].part != same_as) continue;
      Sheet sheet = sheets[parts[k].sheet];
      sheet.name = sheet_name(e.brand, e.part);
      if (!e.description.empty()) sheet.description = e.description;
      sheets.push_back(sheet);
      parts.push_back({brand, name_part(e.part), sheets.size() - 1});
      break;
    }
  }
  return true;
}
