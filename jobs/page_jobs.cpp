// The page jobs: labels on a sheet, envelopes, the typeset directory, and
// the list of sheets. Each reads the settings file (the command line wins
// over it), checks every option before it opens the list, and writes its
// pages to -o FILE or sends them to the printer with --print.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job.h"
#include "jobs/printed_addresses.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "sheets/layout.h"
#include "sheets/page_build.h"
#include "sheets/settings.h"
#include "sheets/sheet.h"
#include "store/record.h"
#include "store/record_text.h"

namespace {

// A number that counts from 1 (a record, a label, a sender), said as such:
// CLI11's own PositiveNumber names a range up to a 309-digit number.
CLI::Validator counting_number() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        size_t digits = text.find_first_not_of("0123456789");
        bool whole = !text.empty() && digits == std::string::npos && text.size() <= 9;
        if (whole && std::stol(text) >= 1) return "";
        return "\"" + shown(text.substr(0, 20)) + "\" is not a whole number from 1 to 999999999";
      },
      "N");
}

// Where the pages go: -o FILE (.pdf, or .png for a picture of page one),
// or --print, to --printer NAME or the settings' printer or the default.
struct OutputOptions {
  std::string file;
  bool print = false;
  std::string printer;
};

void add_output_options(CLI::App* command, OutputOptions& o) {
  CLI::Option* file = command->add_option("-o", o.file, "Write the pages to FILE: a .pdf takes them all, a .png page one")
                          ->option_text("FILE");
  CLI::Option* print = command->add_flag("--print", o.print, "Send the pages to the printer as one PDF job");
  command->add_option("--printer", o.printer, "The CUPS destination for --print (default: the default one)")
      ->option_text("NAME")
      ->needs(print);
  file->excludes(print);
}

// Whether the path ends in `end` (".pdf", ".png"), letter case aside.
bool has_ending(const std::string& path, std::string_view end) {
  return path.size() >= end.size() && equals_ascii_nocase(std::string_view(path).substr(path.size() - end.size()), end);
}

// Usage errors of -o and --print; gives whether the file is a picture.
bool check_output(const OutputOptions& o, bool& png) {
  png = false;
  if (o.file.empty() && !o.print) {
    say("say where the pages go: -o FILE.pdf, -o FILE.png or --print");
    return false;
  }
  if (!o.file.empty()) {
    png = has_ending(o.file, ".png");
    if (!png && !has_ending(o.file, ".pdf")) {
      say("-o " + o.file + ": the file's name must end in .pdf or .png");
      return false;
    }
  }
  return true;
}

// Reads the settings file. False, with the file and line on standard
// error, when it is there but wrong.
bool load_settings(PageSettings& settings) {
  std::string error;
  if (read_settings(settings_path(), settings, error) == SettingsRead::Bad) {
    say(error);
    return false;
  }
  return true;
}

std::string record_name(uint16_t n) { return utf8_text(field_text(record_slot(n)->last_name)); }

// The categories a run is limited to, by number (1 to 8) or by name.
struct Selection {
  std::vector<std::string> categories;
  int record = 0;  // one record only; 0: none chosen
};

void add_selection_options(CLI::App* command, Selection& s, bool with_record) {
  CLI::Option* category =
      command->add_option("--category", s.categories, "Only records in this category (a number 1-8 or a name); repeat for more")
          ->option_text("NAME|N")
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  if (with_record) {
    command->add_option("--record", s.record, "Only record N")->option_text("N")->check(counting_number())
        ->excludes(category);
  }
}

// The records of the list the selection takes, in list order. False with
// the status to end with when the selection names what is not there.
bool select_records(const Selection& s, std::vector<uint16_t>& records, bool& limited, int& status) {
  limited = !s.categories.empty() || s.record != 0;
  if (s.record != 0) {
    if (s.record > state.record_count) {
      say("--record " + std::to_string(s.record) + ": the list has " + std::to_string(state.record_count) +
          " records");
      status = kJobUsage;
      return false;
    }
    records.push_back(static_cast<uint16_t>(s.record));
    return true;
  }
  CategoryMask mask = 0;
  for (const std::string& c : s.categories) {
    CategoryMask digit = c.size() == 1 ? category_mask_from_digits(1, c.data()) : 0;
    if (digit != 0) {
      mask = static_cast<CategoryMask>(mask | digit);
      continue;
    }
    int found = -1;
    for (int k = 0; k < kCategoryCount; ++k) {
      if (category_table.names[k][0] != 0 && equals_ascii_nocase(category_table.names[k], c)) found = k;
    }
    if (found < 0) {
      std::string known;
      for (int k = 0; k < kCategoryCount; ++k) {
        if (category_table.names[k][0] == 0) continue;
        known += (known.empty() ? "" : ", ") + std::to_string(k + 1) + " " + utf8_text(category_table.names[k]);
      }
      say("--category " + c + ": no such category" + (known.empty() ? "" : " (the list has " + known + ")"));
      status = kJobUsage;
      return false;
    }
    mask = static_cast<CategoryMask>(mask | (1u << found));
  }
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    if (s.categories.empty() || (record_slot(n)->categories & mask) != 0) records.push_back(n);
  }
  return true;
}

// The records a page job prints: those of the selection, in list order.
// False with the status to end with when the selection names what is not
// there, or when it leaves nothing to print; with `whole_list_may_be_empty`
// a whole list prints even when it is empty (the directory's pages).
bool records_to_print(const Selection& s, bool whole_list_may_be_empty, std::vector<uint16_t>& records,
                      int& status) {
  bool limited = false;
  if (!select_records(s, records, limited, status)) return false;
  if (!records.empty() || (whole_list_may_be_empty && !limited)) return true;
  say(limited ? "no record is in those categories; nothing printed" : "the list is empty; nothing printed");
  status = kJobFailed;
  return false;
}

// Why a destination cannot take the job: one the server does not have is
// named, with those it has; any other is not ready.
std::string printer_not_ready(const char* destination) {
  std::vector<std::string> names;
  if (destination == nullptr || !printer_names(names)) return "Printer Not Ready";
  for (const std::string& n : names) {
    if (equals_ascii_nocase(n, destination)) return "Printer Not Ready";
  }
  if (names.empty()) return std::string("there is no printer \"") + destination + "\": the print server has none";
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return std::string("there is no printer \"") + destination + "\"; the printers are " + list;
}

// Writes or prints the pages; reports the records whose text was cut.
int deliver(const PageBuild& build, const OutputOptions& o, bool png, const PageSettings& settings,
            const JobContext& context, const char* things) {
  PageOutcome outcome;
  if (o.print) {
    std::string destination = !o.printer.empty() ? o.printer : settings.printer;
    const char* d = destination.empty() ? nullptr : destination.c_str();
    if (!printer_available(d)) {
      say(printer_not_ready(d));
      return kJobFailed;
    }
    bool refused = false;
    if (!print_pages(build, d, outcome, refused)) {
      say(refused ? kPrinterRefused : outcome.message);
      return kJobFailed;
    }
  } else {
    if (!write_page_file(build, png, job_path(context, o.file), outcome)) {
      say(outcome.message);
      return kJobFailed;
    }
  }
  for (uint32_t n : outcome.cut_records) {
    say("record " + std::to_string(n) + " (" + record_name(static_cast<uint16_t>(n)) + "): text cut to fit its " +
        things);
  }
  size_t total = build.page_total != 0 ? build.page_total : build.pages.size();
  std::string pages = std::to_string(total) + (total == 1 ? " page" : " pages");
  if (o.print) {
    say(pages + " sent to the printer");
  } else if (png) {
    say("page 1 of " + pages + " written to " + o.file);
  } else {
    say(pages + " written to " + o.file);
  }
  return kJobDone;
}

bool lookup_sheet(const std::string& name, Sheet& sheet, int& status) {
  std::vector<std::string> nearest;
  std::string error;
  SheetLookup found = find_sheet(default_sheet_catalogue(), name, sheet, nearest, error);
  if (found == SheetLookup::Found) return true;
  if (found == SheetLookup::BadTemplates) {
    say(error);
    status = kJobFailed;
    return false;
  }
  std::string list;
  for (const std::string& n : nearest) list += (list.empty() ? "" : ", ") + n;
  if (found == SheetLookup::Several) {
    say("\"" + name + "\" is more than one sheet: " + list + "; give one of these names ('quorbel sheets " + name +
        "' shows them)");
  } else {
    say("unknown sheet \"" + name + "\"; the nearest are " + list + " ('quorbel sheets' lists them all)");
  }
  status = kJobUsage;
  return false;
}

std::string mm_text(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", points / kPointsPerMm);
  return text;
}

// Warns, without refusing, when labels' text comes closer to an edge of
// the page than the printer can print: the margins CUPS reports for the
// printer and the sheet's media with --print, else the usual 4 mm.
void warn_of_unprintable_margin(const LabelRun& run, const OutputOptions& o, const PageSettings& settings) {
  PageEdges clear = text_clearance(run.sheet, run.offset);
  double usual = kUsualUnprintableMargin;
  PageEdges limit{usual, usual, usual, usual};
  std::string whose = "the usual unprintable margin";
  if (o.print) {
    std::string destination = !o.printer.empty() ? o.printer : settings.printer;
    PrinterMargins m{};
    if (printer_media_margins(destination.empty() ? nullptr : destination.c_str(), run.sheet.media.c_str(), m)) {
      limit = PageEdges{m.left * kPointsPerMm, m.right * kPointsPerMm, m.top * kPointsPerMm, m.bottom * kPointsPerMm};
      whose = "the printer's unprintable margin";
    }
  }
  struct Edge {
    const char* name;
    double clear;
    double limit;
  } edges[] = {{"left", clear.left, limit.left},
               {"right", clear.right, limit.right},
               {"top", clear.top, limit.top},
               {"bottom", clear.bottom, limit.bottom}};
  // A hundredth of a point for the rounding of the published sizes.
  constexpr double e = 0.01;
  std::string inside;
  for (const Edge& edge : edges) {
    if (edge.clear + e >= edge.limit) continue;
    inside += (inside.empty() ? "" : ", ") + mm_text(edge.clear) + " from the " + edge.name + " edge (" +
              mm_text(edge.limit) + ")";
  }
  if (!inside.empty()) {
    say("warning: text on " + run.sheet.name + " falls inside " + whose + ": " + inside +
        "; the printer may cut it off");
  }
}

struct LabelOptions {
  std::string sheet;
  Selection selection;
  int copies = 1;
  int first = 1;
  bool outline = false;
  std::string offset;
  OutputOptions output;
};

int run_labels(const LabelOptions& o, const JobContext& context) {
  PageSettings settings;
  if (!load_settings(settings)) return kJobUsage;
  bool png = false;
  if (!check_output(o.output, png)) return kJobUsage;
  std::string name = !o.sheet.empty() ? o.sheet : settings.sheet;
  if (name.empty()) {
    say("which sheet? give --sheet NAME or set sheet in " + settings_path() + " ('quorbel sheets' lists them)");
    return kJobUsage;
  }
  LabelRun run;
  int status = kJobDone;
  if (!lookup_sheet(name, run.sheet, status)) return status;
  int per_sheet = labels_per_sheet(run.sheet);
  if (o.first > per_sheet) {
    say("--first " + std::to_string(o.first) + ": " + run.sheet.name + " has " + std::to_string(per_sheet) +
        " labels a sheet");
    return kJobUsage;
  }
  run.first = o.first;
  run.outline = o.outline;
  run.offset = settings.offset;
  if (!o.offset.empty() && !parse_offset(o.offset, run.offset)) {
    say("--offset " + o.offset + ": give X,Y with units, for example 1.5mm,-0.5mm or 0.05in,0");
    return kJobUsage;
  }
  if (!offset_keeps_text_on_page(run.sheet, run.offset)) {
    // Without an offset the sheet itself (its template's layout or
    // margins) puts the text off its page; the settings file is not to blame.
    if (o.offset.empty() && !settings.has_offset)
      say("the labels' text of " + run.sheet.name + " lies off its page: its template's layout or margins are wrong");
    else
      say("the offset " + (o.offset.empty() ? "of " + settings_path() : o.offset) +
          " moves the labels' text off the page of " + run.sheet.name);
    return kJobUsage;
  }

  warn_of_unprintable_margin(run, o.output, settings);

  if (!open_job_list(context, false)) return kJobFailed;
  std::vector<uint16_t> records;
  if (!records_to_print(o.selection, false, records, status)) return status;
  PrintedAddresses whole = printed_addresses(records, sender_country(settings));
  return deliver(label_pages(run, records, o.copies, whole), o.output, png, settings, context, "label");
}

struct EnvelopeOptions {
  std::string size;
  int from = 0;
  Selection selection;
  OutputOptions output;
};

int run_envelopes(const EnvelopeOptions& o, const JobContext& context) {
  PageSettings settings;
  if (!load_settings(settings)) return kJobUsage;
  bool png = false;
  if (!check_output(o.output, png)) return kJobUsage;
  std::string name = !o.size.empty() ? o.size : settings.envelope;
  if (name.empty()) {
    say("which envelope? give --size 10, dl, c5 or c6, or set envelope in " + settings_path());
    return kJobUsage;
  }
  const EnvelopeSize* size = find_envelope(name);
  if (size == nullptr) {
    say("--size " + name + ": the sizes are 10, dl, c5 and c6");
    return kJobUsage;
  }

  if (!open_job_list(context, false)) return kJobFailed;
  std::vector<std::string> sender = settings.sender;
  if (o.from != 0) {
    if (o.from > state.record_count) {
      say("--from " + std::to_string(o.from) + ": the list has " + std::to_string(state.record_count) + " records");
      return kJobUsage;
    }
    uint16_t from = static_cast<uint16_t>(o.from);
    sender = natural_address(from, printed_addresses({from}, sender_country(settings)));
  }
  std::vector<uint16_t> records;
  int status = kJobDone;
  if (!records_to_print(o.selection, false, records, status)) return status;
  PrintedAddresses whole = printed_addresses(records, sender_country(settings));
  return deliver(envelope_pages(*size, sender, records, whole), o.output, png, settings, context, "envelope");
}

struct DirectoryOptions {
  bool pdf = false;
  bool no_phone = false;
  std::string paper;
  Selection selection;
  OutputOptions output;
};

int run_directory(const DirectoryOptions& o, const JobContext& context) {
  PageSettings settings;
  if (!load_settings(settings)) return kJobUsage;
  if (!o.pdf) {
    say("the directory is typeset as a PDF: give --pdf (the full-screen program's d prints it as text)");
    return kJobUsage;
  }
  bool png = false;
  if (!check_output(o.output, png)) return kJobUsage;
  Paper paper = Paper::Letter;
  if (!o.paper.empty()) {
    if (!paper_from_name(o.paper, paper)) {
      say("--paper " + o.paper + ": the papers are letter and a4");
      return kJobUsage;
    }
  } else {
    paper = settings.has_paper ? settings.paper : system_paper();
  }

  if (!open_job_list(context, false)) return kJobFailed;
  std::vector<uint16_t> records;
  int status = kJobDone;
  // As the printed directory: categories that match no record print
  // nothing at all; a whole list, even an empty one, prints its pages.
  if (!records_to_print(o.selection, true, records, status)) return status;
  PrintedAddresses whole = printed_addresses(records, sender_country(settings));
  return deliver(directory_pages(paper, records, !o.no_phone, whole), o.output, png, settings, context,
                 "directory entry");
}

std::string length_text(double points, SheetUnit unit) {
  char text[32];
  if (unit == SheetUnit::Inch) {
    std::snprintf(text, sizeof text, "%.4g", points / kPointsPerInch);
  } else {
    std::snprintf(text, sizeof text, "%.4g", points / kPointsPerMm);
  }
  return text;
}

std::string page_text(const Sheet& s) {
  if (s.media == "na_letter_8.5x11in") return "Letter";
  if (s.media == "iso_a4_210x297mm") return "A4";
  if (s.media == "na_legal_8.5x14in") return "Legal";
  return length_text(s.page_width, s.unit) + "x" + length_text(s.page_height, s.unit) +
         (s.unit == SheetUnit::Inch ? "in" : "mm");
}

int run_sheets(const std::string& text) {
  std::vector<Sheet> sheets;
  std::string error;
  int status = kJobDone;
  if (!all_sheets(default_sheet_catalogue(), sheets, error)) {
    say(error + "; only the built-in sheets are listed");
    sheets = builtin_sheets();
    status = kJobFailed;
  }
  if (!text.empty()) {
    std::vector<Sheet> matching;
    for (const Sheet& s : sheets) {
      if (sheet_name_matches(s, text) || ascii_lowered(s.name).find(ascii_lowered(text)) != std::string::npos) {
        matching.push_back(s);
      }
    }
    if (matching.empty()) {
      say("no sheet matches \"" + text + "\" ('quorbel sheets' lists them all)");
      return kJobFailed;
    }
    sheets = matching;
  }
  std::printf("%-24s %-16s %-9s %-20s %s\n", "SHEET", "PAGE", "LABELS", "LABEL SIZE", "DESCRIPTION");
  for (const Sheet& s : sheets) {
    std::string labels;
    if (s.grids.size() == 1) {
      labels = std::to_string(s.grids[0].columns) + " x " + std::to_string(s.grids[0].rows);
    } else {
      labels = std::to_string(labels_per_sheet(s));
    }
    const char* unit = s.unit == SheetUnit::Inch ? " in" : " mm";
    std::string size = s.shape == LabelShape::Round
                           ? length_text(s.label_width, s.unit) + unit + " round"
                           : length_text(s.label_width, s.unit) + " x " + length_text(s.label_height, s.unit) + unit;
    std::printf("%-24s %-16s %-9s %-20s %s\n", s.name.c_str(), page_text(s).c_str(), labels.c_str(), size.c_str(),
                s.description.c_str());
  }
  return status;
}

// Ends a job: its status, and after a usage error the hint every one gets.
void finish(JobContext& context, const char* command, int status) {
  context.status = status;
  if (status == kJobUsage) std::fprintf(stderr, "Run 'quorbel %s --help' for usage.\n", command);
}

}  // namespace

void add_page_commands(CLI::App& app, JobContext& context) {
  auto labels = std::make_shared<LabelOptions>();
  CLI::App* l = app.add_subcommand("labels", "Print mailing labels on a sheet of labels");
  l->add_option("--sheet", labels->sheet, "The label sheet ('quorbel sheets' lists them)")->option_text("NAME");
  add_selection_options(l, labels->selection, true);
  l->add_option("--copies", labels->copies, "N labels of each record (with --record: of that one)")
      ->option_text("N")
      ->check(CLI::Range(1, 1000));
  l->add_option("--first", labels->first, "Start at label N of the first sheet, counting across, then down")
      ->option_text("N")
      ->check(counting_number());
  l->add_flag("--outline", labels->outline, "Draw the labels' outlines");
  l->add_option("--offset", labels->offset, "Move everything right by X and down by Y (1.5mm,-0.5mm; 0.05in,0)")
      ->option_text("X,Y");
  add_output_options(l, labels->output);
  l->callback([labels, &context]() { finish(context, "labels", run_labels(*labels, context)); });

  auto envelopes = std::make_shared<EnvelopeOptions>();
  CLI::App* e = app.add_subcommand("envelopes", "Print envelopes, one a record");
  e->add_option("--size", envelopes->size, "The envelope: 10, dl, c5 or c6")->option_text("SIZE");
  e->add_option("--from", envelopes->from, "Record N is the sender (instead of the settings' sender)")
      ->option_text("N")
      ->check(counting_number());
  add_selection_options(e, envelopes->selection, true);
  add_output_options(e, envelopes->output);
  e->callback([envelopes, &context]() { finish(context, "envelopes", run_envelopes(*envelopes, context)); });

  auto directory = std::make_shared<DirectoryOptions>();
  CLI::App* d = app.add_subcommand("directory", "Typeset the telephone directory");
  d->add_flag("--pdf", directory->pdf, "Typeset it as a PDF");
  d->add_flag("--no-phone", directory->no_phone, "Leave the phone numbers out (a directory meant for posting)");
  d->add_option("--paper", directory->paper, "letter or a4 (default: the settings', else the system's)")
      ->option_text("PAPER");
  add_selection_options(d, directory->selection, false);
  add_output_options(d, directory->output);
  d->callback([directory, &context]() { finish(context, "directory", run_directory(*directory, context)); });

  auto sheets_text = std::make_shared<std::string>();
  CLI::App* s = app.add_subcommand("sheets", "List the label sheets: size, columns x rows, label size");
  s->add_option("TEXT", *sheets_text, "Only the sheets whose name matches TEXT (5160, \"Avery 5160\", l7160)");
  s->callback([sheets_text, &context]() { finish(context, "sheets", run_sheets(*sheets_text)); });
}
