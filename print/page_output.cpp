/*
 * Lays out labels, envelopes and directory listings as pages, then has a separately loaded module
 * draw them as PDF or PNG. The layout functions walk the chosen records through each_record, which
 * unpacks them one at a time into the shared working copy, and they append to flat arrays of
 * texts, lines and shapes that the pages refer to by index. A page must be started before anything
 * is added to it. Finished pages go through draw, whose output callback fills either a temporary
 * file that replaces the target or a string sent to the printer. The screen functions at the end
 * turn failures into on-screen errors.
 */
#include "print/page_output.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/file_beside.h"
#include "platform/printer.h"
#include "platform/modules.h"
#include "print/directory.h"
#include "print/labels.h"
#include "print/printer.h"
#include "screen/windows.h"
#include "store/record.h"

namespace {

constexpr const char* kModuleFile = "quorbel-pages.so";

// Opens the module once; later calls give what the first one found.
QuorbelDrawPages page_module(std::string& why) {
  // The reason is kept beside the pointer so that a repeated call after a failure reports the same
  // cause without trying to load again. After a success why comes back empty.
  static QuorbelDrawPages draw = nullptr;
  static std::string failure;
  static bool tried = false;
  if (tried) {
    why = failure;
    return draw;
  }
  tried = true;
  char cause[PATH_MAX + 200];
  draw = reinterpret_cast<QuorbelDrawPages>(open_module(kModuleFile, QUORBEL_DRAW_PAGES_SYMBOL, cause, sizeof cause));
  if (draw == nullptr) failure = cause;
  why = failure;
  return draw;
}

// Appends one code point as one to four UTF-8 bytes: the lead byte carries the top bits, each
// following byte six more. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Pages of one size to come, none yet.
PageBuild empty_build(double width, double height, const char* title, const std::string& media) {
  PageBuild build;
  build.page_width = width;
  build.page_height = height;
  build.title = title;
  build.media = media;
  return build;
}

// Starts a page; the texts and shapes added next belong to it.
void start_page(PageBuild& build) {
  // Both ranges begin at the present ends of the arrays and are empty: after five texts, the new
  // page's texts start at index 5. The counts grow as texts and outlines are added.
  build.pages.push_back(PagePage{static_cast<uint32_t>(build.texts.size()), 0,
                                 static_cast<uint32_t>(build.shapes.size()), 0});
}

// A text box on the current page for the next `count` lines, which the
// caller then adds to build.lines.
PageText& new_text(PageBuild& build, const Rect& box, double size, size_t count) {
  PageText t{};
  t.x = box.x;
  t.y = box.y;
  t.width = box.width;
  t.height = box.height;
  t.size = size;
  t.smallest = kSmallestTextSize;
  // Taken before the caller adds its lines, so exactly count lines must follow before the next
  // text is made; otherwise the ranges of the two texts would overlap or leave a gap.
  t.first_line = static_cast<uint32_t>(build.lines.size());
  t.line_count = static_cast<uint32_t>(count);
  build.texts.push_back(t);
  ++build.pages.back().text_count;
  // The reference points into build.texts, so it must not be used after another text is added,
  // which may move the array.
  return build.texts.back();
}

// N is deduced from the caller's buffer, so label lines and directory lines of different sizes
// share this code. The record number goes with the text so that a cut can be traced back to its
// record.
template <size_t N>
void add_text(PageBuild& build, const Rect& box, double size, uint32_t record, const char (*lines)[N], int count,
              uint8_t middle = 0, uint8_t align = kAlignLeft) {
  PageText& t = new_text(build, box, size, static_cast<size_t>(count));
  t.record = record;
  t.middle = middle;
  t.align = align;
  for (int k = 0; k < count; ++k) build.lines.push_back(cp437_to_utf8(lines[k]));
}

// A line of text the program writes itself, not a field: plain ASCII.
void add_plain_text(PageBuild& build, const Rect& box, double size, const std::string& text, uint8_t align,
                    uint8_t bold) {
  PageText& t = new_text(build, box, size, 1);
  t.align = align;
  t.bold = bold;
  build.lines.push_back(text);
}

// The shape fills the label's box, so a round label becomes the ellipse that touches its four
// sides. It is counted on the last page started.
void add_outline(PageBuild& build, const Sheet& sheet, const Rect& label) {
  PageShape s{};
  s.x = label.x;
  s.y = label.y;
  s.width = label.width;
  s.height = label.height;
  s.corner = sheet.corner;
  s.kind = sheet.shape == LabelShape::Round ? kShapeEllipse : kShapeRectangle;
  build.shapes.push_back(s);
  ++build.pages.back().shape_count;
}

// Runs fn with each record of `records` unpacked into the working copy,
// then puts the current record back.
template <typename Fn>
void each_record(const std::vector<uint16_t>& records, Fn fn) {
  uint16_t remembered = state.current_record;
  for (size_t k = 0; k < records.size(); ++k) {
    state.current_record = records[k];
    unpack_current_record();
    fn(k, records[k]);
  }
  // Restoring the number alone is not enough: without the second unpack the working copy would
  // still hold the last record visited.
  state.current_record = remembered;
  unpack_current_record();
}

// The recipient's lines in natural order: first, middle and last name;
// the address; the city-state-zip line of the labels.
void natural_lines(char (&lines)[3][kLabelLineSize]) {
  char label[3][kLabelLineSize];
  compose_label_lines(label);
  // Names are joined with a space only when something already stands on the line, so "Ann", "" and
  // "Name1" give "Ann Name1" without a double or leading space.
  lines[0][0] = 0;
  for (const char* name : {current.first_name, current.middle_name, current.last_name}) {
    if (name[0] == 0) continue;
    if (lines[0][0] != 0) std::strcat(lines[0], " ");
    std::strcat(lines[0], name);
  }
  std::strcpy(lines[1], current.address);
  std::strcpy(lines[2], label[2]);
}

// What write_to_file keeps between calls. error means something only once failed is set.
struct Writer {
  int fd;
  bool failed;
  int error;
};

// Writes the whole block, going on after a short write and retrying one that a signal interrupted.
// A failure sticks: later calls write nothing and return false. A write of 0 bytes leaves no
// errno, so it is recorded as a full disk.
bool write_to_file(void* closure, const unsigned char* data, size_t length) {
  Writer* w = static_cast<Writer*>(closure);
  while (length > 0 && !w->failed) {
    ssize_t n = write(w->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      w->failed = true;
      w->error = n < 0 ? errno : ENOSPC;
      break;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return !w->failed;
}

bool write_to_memory(void* closure, const unsigned char* data, size_t length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return true;
}

// Hands the build to the module as a PageJob of borrowed pointers, so build and the local arrays
// must stay unchanged until the call returns. Fills in outcome's cut records and page count even
// when drawing fails, but not when the module cannot be loaded.
bool draw(const PageBuild& build, bool png, PageWrite write, void* closure, PageOutcome& outcome) {
  QuorbelDrawPages draw_pages = page_module(outcome.message);
  if (draw_pages == nullptr) return false;
  std::vector<const char*> lines;
  lines.reserve(build.lines.size());
  for (const std::string& line : build.lines) lines.push_back(line.c_str());
  PageJob job{};
  job.version = QUORBEL_PAGE_JOB_VERSION;
  job.page_width = build.page_width;
  job.page_height = build.page_height;
  job.title = build.title.c_str();
  job.pages = build.pages.data();
  job.page_count = static_cast<uint32_t>(build.pages.size());
  job.texts = build.texts.data();
  job.text_count = static_cast<uint32_t>(build.texts.size());
  job.shapes = build.shapes.data();
  job.shape_count = static_cast<uint32_t>(build.shapes.size());
  job.lines = lines.data();
  job.line_count = static_cast<uint32_t>(lines.size());
  job.output = png ? kOutputPng : kOutputPdf;
  job.write = write;
  job.closure = closure;

  // One slot more than there are texts, so the array has room even when a build has no text.
  std::vector<uint32_t> cut(build.texts.size() + 1);
  PageResult result{};
  result.cut_records = cut.data();
  result.cut_capacity = static_cast<uint32_t>(cut.size());
  bool done = draw_pages(&job, &result);
  // The module's count may exceed the room it was given; only entries within the capacity are
  // kept.
  cut.resize(std::min(result.cut_count, result.cut_capacity));
  outcome.cut_records = cut;
  outcome.pages = result.pages_written;
  if (!done) outcome.message = result.message;
  return done;
}

}  // namespace

// Bytes are read as unsigned, because a plain char may be negative from 0x80 up and would index
// before the glyph table.
std::string cp437_to_utf8(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    put_utf8(out, kCp437Glyphs[*p]);
  }
  return out;
}

PageBuild label_pages(const LabelRun& run, const std::vector<uint16_t>& records) {
  const Sheet& sheet = run.sheet;
  PageBuild build = empty_build(sheet.page_width, sheet.page_height, "Quorbel Labels", sheet.media);
  double size = label_text_size(sheet);
  long per_sheet = labels_per_sheet(sheet);
  long page = -1;
  each_record(records, [&](size_t k, uint16_t n) {
    // run.first counts from 1, while label places count from 0: with first 3, record 0 of the list
    // goes to place 2, leaving two labels unused.
    LabelPlace place = label_place(sheet, run.first - 1 + static_cast<long>(k), run.offset);
    while (page < place.page) {
      start_page(build);
      ++page;
      if (run.outline) {
        // Every label position gets its outline, including those no record fills. Places 0 to
        // per_sheet - 1 are the first sheet's, and their positions serve for each later sheet too.
        for (long j = 0; j < per_sheet; ++j) add_outline(build, sheet, label_place(sheet, j, run.offset).label);
      }
    }
    char lines[3][kLabelLineSize];
    compose_label_lines(lines);
    // Round labels centre their lines, which the circle's curve frames.
    add_text(build, place.text, size, n, lines, 3, 1, sheet.shape == LabelShape::Round ? kAlignCentre : kAlignLeft);
  });
  return build;
}

// Gives three lines, empty ones included, already in UTF-8, the form envelope_pages expects of its
// sender.
std::vector<std::string> natural_address(uint16_t n) {
  std::vector<std::string> address;
  each_record({n}, [&](size_t, uint16_t) {
    char lines[3][kLabelLineSize];
    natural_lines(lines);
    for (const char* line : lines) address.push_back(cp437_to_utf8(line));
  });
  return address;
}

// One page for each record, in the order given. An empty sender leaves the return address out.
PageBuild envelope_pages(const EnvelopeSize& size, const std::vector<std::string>& sender,
                         const std::vector<uint16_t>& records) {
  PageBuild build = empty_build(size.width, size.height, "Quorbel Envelopes", size.media);
  EnvelopeLayout layout = envelope_layout(size);
  each_record(records, [&](size_t, uint16_t n) {
    start_page(build);
    if (!sender.empty()) {
      // The sender's text carries the recipient's record number, so a cut return address is
      // reported against the envelope it is on.
      new_text(build, layout.sender, kSenderTextSize, sender.size()).record = n;
      for (const std::string& line : sender) build.lines.push_back(line);
    }
    char lines[3][kLabelLineSize];
    natural_lines(lines);
    add_text(build, layout.recipient, kRecipientTextSize, n, lines, 3);
  });
  return build;
}

PageBuild directory_pages(Paper paper, const std::vector<uint16_t>& records) {
  PaperSize size = paper_size(paper);
  PageBuild build = empty_build(size.width, size.height, "Quorbel Directory", size.media);
  long entries = static_cast<long>(records.size());
  long pages = directory_pages(entries);
  long page = -1;
  // Each page's heading, its entries, then its footer.
  auto finish_page = [&](long p) {
    char footer[32];
    // Pages count from 0 inside and from 1 on paper, so page 0 prints "- Page 01 -".
    std::snprintf(footer, sizeof footer, "- Page %02ld -", p + 1);
    add_plain_text(build, directory_footer(paper), kFooterTextSize, footer, kAlignCentre, 0);
  };
  auto begin_page = [&](long p) {
    start_page(build);
    if (directory_page_has_heading(p, entries)) {
      add_plain_text(build, directory_heading(paper), kHeadingTextSize, "Quorbel by TELVO -- Directory Listing",
                     kAlignCentre, 1);
    }
  };
  each_record(records, [&](size_t k, uint16_t n) {
    DirectoryPlace place = directory_place(paper, static_cast<long>(k));
    while (page < place.page) {
      if (page >= 0) finish_page(page);
      begin_page(++page);
    }
    char lines[3][kNameLineSize];
    compose_directory_entry(lines);
    add_text(build, place.box, kDirectoryTextSize, n, lines, 3);
  });
  // Pages the entries did not reach are still started, each after the footer of the one before.
  // The last page gets its footer below, since no later page triggers it.
  while (page < pages - 1) {
    if (page >= 0) finish_page(page);
    begin_page(++page);
  }
  finish_page(page);
  return build;
}

// Draws into a temporary file beside the target and replaces the target only after all bytes are
// written, so a failed drawing leaves the old file as it was.
bool write_page_file(const PageBuild& build, bool png, const std::string& path, PageOutcome& outcome) {
  std::string temp;
  int fd = create_beside(path, temp);
  if (fd < 0) {
    outcome.message = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The file keeps the mode of the one it replaces; a new one gets the
  // mode the umask gives.
  struct stat old;
  mode_t mode;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is put back at once. With a mask of 022 a
    // new file gets mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  Writer writer{fd, false, 0};
  bool done = draw(build, png, write_to_file, &writer, outcome);
  // A write error also makes the drawing fail; its own reason replaces whatever message draw left.
  if (writer.failed) outcome.message = "cannot write " + path + ": " + std::strerror(writer.error);
  if (!done || writer.failed) {
    discard(fd, temp);
    return false;
  }
  int error = 0;
  if (!replace_with(fd, temp, path, error)) {
    outcome.message = "cannot write " + path + ": " + std::strerror(error);
    return false;
  }
  return true;
}

// The PDF is complete in memory before the printer is asked, so a failed drawing sends nothing.
// refused tells the two failures apart: it is true only when the printer did not take the job.
bool print_pages(const PageBuild& build, const char* destination, PageOutcome& outcome, bool& refused) {
  refused = false;
  std::string pdf;
  if (!draw(build, false, write_to_memory, &pdf, outcome)) return false;
  PrintDocument document{build.title.c_str(), destination, "application/pdf", build.media.c_str(), true};
  if (!printer_send_document(document, pdf.data(), pdf.size())) {
    refused = true;
    return false;
  }
  return true;
}

// True only when the caller should print as text. False covers both an error already shown and a
// sheet command already carried out.
bool screen_prints_text(SheetCommand sheet_command) {
  PageSettings settings;
  std::string error;
  int line = 0;
  ConfigRead read = read_config(config_path(), settings, error, &line);
  if (read == ConfigRead::Bad) {
    char text[48];
    if (line > 0) {
      std::snprintf(text, sizeof text, "quorbel.conf Line %d Is Wrong", line);
    } else {
      std::snprintf(text, sizeof text, "quorbel.conf Is Unreadable");
    }
    show_error(text);
    return false;
  }
  bool on_sheet = read == ConfigRead::Read && settings.print_on_sheet;
  // Points into the local settings, so it is valid only while sheet_command runs. A printer named
  // without print_on_sheet is ignored, and null is passed.
  const char* destination = on_sheet && !settings.printer.empty() ? settings.printer.c_str() : nullptr;
  if (!printer_available(destination)) {
    show_error("Printer Not Ready");
    return false;
  }
  if (!on_sheet) return true;
  sheet_command(settings, destination);
  return false;
}

// Clears the message line before showing the error, so no earlier progress message stays beside
// it. On success both lines are left to the caller.
bool screen_print_pages(const PageBuild& build, const char* destination, PageOutcome& outcome) {
  bool refused = false;
  if (print_pages(build, destination, outcome, refused)) return true;
  show_message("");
  show_error(refused ? kPrinterRefused : "Pages Could Not Be Drawn");
  return false;
}

// The noun is used as given, so the caller picks singular or plural: 2 and "Labels" give "Text Cut
// On 2 Labels".
std::string cut_text_error(size_t count, const char* things) {
  return "Text Cut On " + std::to_string(count) + " " + things;
}
