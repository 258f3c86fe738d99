// Pages of labels, envelopes and the directory, set in type: the records'
// lines placed on the pages of a sheet, an envelope or a paper, drawn by
// the page module (pages/page_job.h), and written to a file or sent to
// the printer as one PDF job. The pages are made from the records in the
// store, and from the addresses the caller gives for some of them:
// neither the working copy nor the current record changes.
//
// The module is opened the first time pages are drawn, from the folder of
// the running program first (so a build folder runs as it is), then from
// the folder it is installed in; it is never closed.
#ifndef QUORBEL_SHEETS_PAGE_BUILD_H
#define QUORBEL_SHEETS_PAGE_BUILD_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pages/page_job.h"
#include "sheets/layout.h"
#include "sheets/sheet.h"
#include "store/record_text.h"

// What the module is to draw, gathered before it is loaded.
struct PageBuild {
  double page_width = 0;
  double page_height = 0;
  std::string title;
  std::string media;  // the PWG media name the printer is asked for
  std::vector<PageContents> pages;
  std::vector<PageText> texts;
  std::vector<PageShape> shapes;
  std::vector<std::string> lines;
  // Labels come a batch of pages at a time: the pages above are the first
  // batch, and `more`, when set, puts the next one in its argument (false
  // when there are none). So a job holds a few pages in memory whatever its
  // length, and is drawn once.
  std::function<bool(PageBuild&)> more;
  size_t page_total = 0;  // the pages of every batch; 0: those above are all
};

// What the pages print of some records in place of their address fields,
// by record number: the street, the city line made of the parts, and the
// country, when it is there, as a line of its own under it. The command-line
// jobs find these in the records' kept cards; a record not named here
// prints from its fields alone (the full-screen program's pages always do).
using PrintedAddresses = std::unordered_map<uint16_t, AddressParts>;

struct LabelRun {
  Sheet sheet;
  int first = 1;  // the first label of the first sheet to use, from 1
  Offset offset;
  bool outline = false;  // draw every label's edge on every sheet
};

// `copies` labels for each record number in `records`, in that order (a
// number given twice prints twice): the three lines of the l command's
// labels, their parts joined as written (store/record_text.h), as on every
// page made here; a record in `whole` prints that address.
PageBuild label_pages(const LabelRun& run, const std::vector<uint16_t>& records, int copies = 1,
                      const PrintedAddresses& whole = {});

// One envelope for each record: the recipient in natural order, the
// sender's lines (any number up to four) in the top-left corner.
PageBuild envelope_pages(const EnvelopeSize& size, const std::vector<std::string>& sender,
                         const std::vector<uint16_t>& records, const PrintedAddresses& whole = {});

// The lines of record `n` in natural order, as UTF-8, for an envelope's
// sender: its three, or those of its address in `whole`.
std::vector<std::string> natural_address(uint16_t n, const PrintedAddresses& whole = {});

// The directory of the records, in that order; with `phones`, each entry
// that has a phone number shows it at the right of its name line.
PageBuild directory_pages(Paper paper, const std::vector<uint16_t>& records, bool phones = true,
                          const PrintedAddresses& whole = {});

struct PageOutcome {
  std::string message;                // why it failed, for the user
  std::vector<uint32_t> cut_records;  // records whose text was cut to fit
  uint32_t pages = 0;
};

// Writes the pages to `path` as a PDF, or page one as a PNG: first to a
// new file of its own in the same folder, which then takes the path's
// name, so that a failure leaves no part of a file and nothing else
// changes. False with the reason in the outcome.
bool write_page_file(const PageBuild& build, bool png, const std::string& path, PageOutcome& outcome);

// Draws the PDF in memory and sends it to the printer (null: the default
// destination) at the build's media size without scaling. The caller has
// checked that the printer is ready. False when the module failed (reason
// in the outcome) or the printer refused the job (`refused` set).
bool print_pages(const PageBuild& build, const char* destination, PageOutcome& outcome, bool& refused);

// What the user is told when the printer did not take a job.
constexpr const char* kPrinterRefused = "Printer Refused The Job";

#endif  // QUORBEL_SHEETS_PAGE_BUILD_H
