#include "sheets/page_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_beside.h"
#include "platform/io.h"
#include "platform/modules.h"
#include "platform/printer.h"
#include "store/record.h"
#include "store/record_text.h"

namespace {

constexpr const char* kModuleFile = "quorbel-pages.so";

// Opens the module once; later calls give what the first one found.
QuorbelDrawPages page_module(std::string& why) {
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
  build.pages.push_back(PageContents{static_cast<uint32_t>(build.texts.size()), 0,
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
  t.first_line = static_cast<uint32_t>(build.lines.size());
  t.line_count = static_cast<uint32_t>(count);
  build.texts.push_back(t);
  ++build.pages.back().text_count;
  return build.texts.back();
}

// The lines of a record's block, UTF-8: the three of its fields, or, when
// `whole` has the record, the name line of the names given, then the
// street and city line of the address given, and its country on a line of
// its own.
std::vector<std::string> block_lines(uint16_t record, AddressBlock block, const PrintedAddresses& whole) {
  AddressLines fields = address_lines(*record_slot(record), block, LineJoin::AsWritten);
  std::vector<std::string> lines;
  auto found = whole.find(record);
  if (found == whole.end()) {
    for (const std::string& line : fields) lines.push_back(utf8_text(line));
    return lines;
  }
  const AddressParts& a = found->second;
  std::string name = block == AddressBlock::Envelope
                         ? written_natural_name_line(a.last, a.first, a.middle)
                         : written_name_line(a.last, a.first, a.middle, NameRule::Printed, TextCoding::Utf8);
  lines = {name, a.street, written_city_line(a.city, a.region, a.postcode, state_rule(block))};
  if (!a.country.empty()) lines.push_back(a.country);
  return lines;
}

void add_lines(PageBuild& build, const Rect& box, double size, uint16_t record, const std::vector<std::string>& lines,
               size_t first, size_t count, uint8_t middle = 0, uint8_t align = kAlignLeft) {
  PageText& t = new_text(build, box, size, count);
  t.record = record;
  t.middle = middle;
  t.align = align;
  build.lines.insert(build.lines.end(), lines.begin() + static_cast<long>(first),
                     lines.begin() + static_cast<long>(first + count));
}

// A record's block as one text.
void add_record_text(PageBuild& build, const Rect& box, double size, uint16_t record, AddressBlock block,
                     const PrintedAddresses& whole, uint8_t middle = 0, uint8_t align = kAlignLeft) {
  std::vector<std::string> lines = block_lines(record, block, whole);
  add_lines(build, box, size, record, lines, 0, lines.size(), middle, align);
}

// A directory entry: its lines, and the phone number at the right end of
// the name line, which then keeps clear of it.
void add_directory_entry(PageBuild& build, const Rect& box, uint16_t record, bool phone,
                         const PrintedAddresses& whole) {
  std::string number = phone ? phone_text(*record_slot(record)) : std::string();
  if (number.empty()) {
    add_record_text(build, box, kDirectoryTextSize, record, AddressBlock::DirectoryEntry, whole);
    return;
  }
  std::vector<std::string> lines = block_lines(record, AddressBlock::DirectoryEntry, whole);
  DirectoryEntryBoxes boxes = directory_entry_boxes(box);
  add_lines(build, boxes.name, kDirectoryTextSize, record, lines, 0, 1);
  PageText& tel = new_text(build, boxes.phone, kDirectoryTextSize, 1);
  tel.record = record;
  tel.align = kAlignRight;
  build.lines.push_back(utf8_text(number));
  add_lines(build, boxes.rest, kDirectoryTextSize, record, lines, 1, lines.size() - 1);
}

// A line of text the program writes itself, not a field: plain ASCII.
void add_plain_text(PageBuild& build, const Rect& box, double size, const std::string& text, uint8_t align,
                    uint8_t bold) {
  PageText& t = new_text(build, box, size, 1);
  t.align = align;
  t.bold = bold;
  build.lines.push_back(text);
}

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

struct Writer {
  int fd;
  bool failed;
  int error;
};

// The module calls these through C frames (cairo's), which no exception
// may cross.
bool write_to_file(void* closure, const unsigned char* data, size_t length) noexcept {
  Writer* w = static_cast<Writer*>(closure);
  if (!w->failed && !write_full(w->fd, data, length)) {
    w->failed = true;
    w->error = errno;
  }
  return !w->failed;
}

// The job's pointers into a build's pages, texts, shapes and lines.
void point_at(const PageBuild& build, std::vector<const char*>& lines, PageJob& job) {
  lines.clear();
  lines.reserve(build.lines.size());
  for (const std::string& line : build.lines) lines.push_back(line.c_str());
  job.pages = build.pages.data();
  job.page_count = static_cast<uint32_t>(build.pages.size());
  job.texts = build.texts.data();
  job.text_count = static_cast<uint32_t>(build.texts.size());
  job.shapes = build.shapes.data();
  job.shape_count = static_cast<uint32_t>(build.shapes.size());
  job.lines = lines.data();
  job.line_count = static_cast<uint32_t>(lines.size());
}

// The batches after a build's first, for the module's next().
struct Batches {
  const PageBuild* first;
  PageBuild current;
  std::vector<const char*> lines;
};

bool next_batch(void* closure, PageJob* job) noexcept {
  Batches* b = static_cast<Batches*>(closure);
  try {
    if (!b->first->more(b->current)) return false;
    point_at(b->current, b->lines, *job);
    return job->page_count > 0;
  } catch (...) {
    return false;
  }
}

bool draw(const PageBuild& build, bool png, PageWrite write, void* closure, PageOutcome& outcome) {
  QuorbelDrawPages draw_pages = page_module(outcome.message);
  if (draw_pages == nullptr) return false;
  std::vector<const char*> lines;
  PageJob job{};
  job.version = QUORBEL_PAGE_JOB_VERSION;
  job.page_width = build.page_width;
  job.page_height = build.page_height;
  job.title = build.title.c_str();
  point_at(build, lines, job);
  job.output = png ? kOutputPng : kOutputPdf;
  job.write = write;
  job.closure = closure;
  Batches batches{&build, {}, {}};
  if (build.more) {
    job.next = next_batch;
    job.next_closure = &batches;
  }

  // Room for every record number once: a record's text is cut the same in
  // every copy, and later batches hold texts of their own.
  std::vector<uint32_t> cut(std::min<size_t>(build.texts.size(), UINT16_MAX) + 1 +
                            (build.more ? UINT16_MAX : 0));
  PageResult result{};
  result.cut_records = cut.data();
  result.cut_capacity = static_cast<uint32_t>(cut.size());
  bool done = draw_pages(&job, &result);
  cut.resize(std::min(result.cut_count, result.cut_capacity));
  outcome.cut_records = cut;
  outcome.pages = result.pages_written;
  if (!done) outcome.message = result.message;
  return done;
}

}  // namespace

namespace {

constexpr long kBatchPages = 64;

// The labels still to be made, and where the last batch stopped.
struct LabelSource {
  LabelRun run;
  std::vector<uint16_t> records;
  long copies;
  PrintedAddresses whole;
  long next = 0;   // the next label, from 0
  long page = -1;  // the page it is on, once started

  // The next batch of pages into `build` (emptied first); false when no
  // label is left.
  bool fill(PageBuild& build) {
    build.pages.clear();
    build.texts.clear();
    build.shapes.clear();
    build.lines.clear();
    const Sheet& sheet = run.sheet;
    const long total = static_cast<long>(records.size()) * copies;
    if (next >= total) return false;
    double size = label_text_size(sheet);
    long per_sheet = labels_per_sheet(sheet);
    long last_page = page + kBatchPages;
    for (; next < total; ++next) {
      LabelPlace place = label_place(sheet, run.first - 1 + next, run.offset);
      if (place.page > last_page) break;
      while (page < place.page) {
        start_page(build);
        ++page;
        if (run.outline) {
          for (long j = 0; j < per_sheet; ++j) add_outline(build, sheet, label_place(sheet, j, run.offset).label);
        }
      }
      // Round labels centre their lines, which the circle's curve frames.
      add_record_text(build, place.text, size, records[static_cast<size_t>(next / copies)], AddressBlock::Label, whole, 1,
                      sheet.shape == LabelShape::Round ? kAlignCentre : kAlignLeft);
    }
    return true;
  }
};

}  // namespace

PageBuild label_pages(const LabelRun& run, const std::vector<uint16_t>& records, int copies,
                      const PrintedAddresses& whole) {
  const Sheet& sheet = run.sheet;
  PageBuild build = empty_build(sheet.page_width, sheet.page_height, "Quorbel Labels", sheet.media);
  auto source = std::make_shared<LabelSource>(LabelSource{run, records, std::max(copies, 1), whole});
  source->fill(build);
  const long total = static_cast<long>(records.size()) * source->copies;
  if (source->next < total) {
    build.more = [source](PageBuild& batch) { return source->fill(batch); };
    build.page_total = static_cast<size_t>(label_place(sheet, run.first - 1 + total - 1, run.offset).page + 1);
  }
  return build;
}

std::vector<std::string> natural_address(uint16_t n, const PrintedAddresses& whole) {
  return block_lines(n, AddressBlock::Envelope, whole);
}

PageBuild envelope_pages(const EnvelopeSize& size, const std::vector<std::string>& sender,
                         const std::vector<uint16_t>& records, const PrintedAddresses& whole) {
  PageBuild build = empty_build(size.width, size.height, "Quorbel Envelopes", size.media);
  EnvelopeLayout layout = envelope_layout(size);
  for (uint16_t n : records) {
    start_page(build);
    if (!sender.empty()) {
      new_text(build, layout.sender, kSenderTextSize, sender.size()).record = n;
      for (const std::string& line : sender) build.lines.push_back(line);
    }
    add_record_text(build, layout.recipient, kRecipientTextSize, n, AddressBlock::Envelope, whole);
  }
  return build;
}

PageBuild directory_pages(Paper paper, const std::vector<uint16_t>& records, bool phones,
                          const PrintedAddresses& whole) {
  PaperSize size = paper_size(paper);
  PageBuild build = empty_build(size.width, size.height, "Quorbel Directory", size.media);
  long entries = static_cast<long>(records.size());
  long pages = directory_pages(entries);
  long page = -1;
  // Each page's heading, its entries, then its footer.
  auto finish_page = [&](long p) {
    char footer[32];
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
  for (size_t k = 0; k < records.size(); ++k) {
    DirectoryPlace place = directory_place(paper, static_cast<long>(k));
    while (page < place.page) {
      if (page >= 0) finish_page(page);
      begin_page(++page);
    }
    add_directory_entry(build, place.box, records[k], phones, whole);
  }
  while (page < pages - 1) {
    if (page >= 0) finish_page(page);
    begin_page(++page);
  }
  finish_page(page);
  return build;
}

bool write_page_file(const PageBuild& build, bool png, const std::string& path, PageOutcome& outcome) {
  OutputFile out;
  std::string error;
  if (!open_output(path, WholeFileKind::Page, out, error)) {
    outcome.message = "cannot write " + path + ": " + error;
    return false;
  }
  Writer writer{out.fd, false, 0};
  bool done = draw(build, png, write_to_file, &writer, outcome);
  if (writer.failed) outcome.message = "cannot write " + path + ": " + std::strerror(writer.error);
  if (!done || writer.failed) {
    abandon_output(out);
    return false;
  }
  if (!finish_output(out, error)) {
    outcome.message = "cannot write " + path + ": " + error;
    return false;
  }
  return true;
}

bool print_pages(const PageBuild& build, const char* destination, PageOutcome& outcome, bool& refused) {
  refused = false;
  // The PDF goes to a file no one else can open (unnamed, or named only
  // for the moment it takes to unlink it), then to the printer a block at a
  // time: however many pages, the job holds a batch of them in memory.
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = folder + "/quorbel-print-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0) {
    outcome.message = "cannot make a temporary file in " + folder + " for the printer's PDF: " + std::strerror(errno);
    return false;
  }
  Writer writer{fd, false, 0};
  bool done = draw(build, false, write_to_file, &writer, outcome);
  if (writer.failed) outcome.message = "cannot write the printer's PDF in " + folder + ": " + std::strerror(writer.error);
  off_t size = done && !writer.failed ? lseek(fd, 0, SEEK_END) : -1;
  bool sent = false;
  if (size >= 0) {
    PrintDocument document{build.title.c_str(), destination, "application/pdf", build.media.c_str(), true};
    sent = printer_send_document_file(document, fd, static_cast<size_t>(size));
    refused = !sent;
  }
  close(fd);
  return sent;
}
