// The page-drawing module's one entry point and the plain structures it
// takes: everything it is to draw, already placed, and where the bytes go.
//
// The module (quorbel-pages.so) is linked against cairo, pango and
// fontconfig; the program is not. The program opens it with dlopen() when
// a page job runs, looks up quorbel_draw_pages and never closes it, so a
// session that prints nothing on a sheet never loads those libraries.
//
// Lengths are in points from the page's top-left corner; text is UTF-8.
#ifndef QUORBEL_PAGES_PAGE_JOB_H
#define QUORBEL_PAGES_PAGE_JOB_H

#include <cstddef>
#include <cstdint>

extern "C" {

// Raised whenever the structures below change shape, so that a program and
// a module of different builds refuse each other.
#define QUORBEL_PAGE_JOB_VERSION 4

// Left: every line starts at the box's left edge. Centre: each line in the
// middle of the box's width. Right: each line ends at the box's right edge.
enum PageTextAlign : uint8_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// One block of lines. The lines are set in DejaVu Sans at `size` points,
// or smaller, down to `smallest`, until the widest fits `width` and all fit
// `height`; what still does not fit at the smallest size is cut at a
// character boundary, and the block counts as cut. No glyph is ever drawn
// outside the box.
struct PageText {
  double x;
  double y;
  double width;
  double height;
  double size;
  double smallest;
  uint32_t first_line;  // into PageJob.lines
  uint32_t line_count;
  uint32_t record;      // the record the text is of, reported when cut; 0 for none
  uint8_t align;        // PageTextAlign
  uint8_t bold;
  uint8_t middle;       // the lines stand in the middle of the box's height, not at its top
};

enum PageShapeKind : uint8_t { kShapeRectangle = 0, kShapeEllipse = 1 };

// An outline, a hairline in black: a rectangle with rounded corners of
// radius `corner`, or the ellipse that fits the box.
struct PageShape {
  double x;
  double y;
  double width;
  double height;
  double corner;
  uint8_t kind;  // PageShapeKind
};

// The texts and shapes of one page: ranges of PageJob.texts and .shapes.
struct PageContents {
  uint32_t first_text;
  uint32_t text_count;
  uint32_t first_shape;
  uint32_t shape_count;
};

enum PageOutput : uint8_t {
  kOutputPdf = 0,  // every page, fonts embedded
  kOutputPng = 1,  // the first page as a picture, kPngDotsPerInch
};
#define QUORBEL_PNG_DOTS_PER_INCH 150

// Takes each piece of output as it is made; false stops the drawing. It is
// called from inside cairo, which no exception may cross.
typedef bool (*PageWrite)(void* closure, const unsigned char* data, size_t length) noexcept;

struct PageJob;
// Pages that come in batches, so that a job of any length holds only a few
// pages at a time: once the module has drawn the job's pages it calls
// next(), which puts the next batch in the job's pages, texts, shapes and
// lines (and their counts) and gives true, or gives false when there are
// no more pages. Null: the job's pages are all there are.
typedef bool (*PageNext)(void* closure, PageJob* job) noexcept;

struct PageJob {
  uint32_t version;  // QUORBEL_PAGE_JOB_VERSION
  double page_width;
  double page_height;
  const char* title;  // the PDF's title
  const PageContents* pages;
  uint32_t page_count;
  const PageText* texts;
  uint32_t text_count;
  const PageShape* shapes;
  uint32_t shape_count;
  const char* const* lines;
  uint32_t line_count;
  uint8_t output;  // PageOutput
  PageWrite write;
  void* closure;
  PageNext next;
  void* next_closure;
};

struct PageResult {
  char message[256];      // why not, when the drawing failed
  uint32_t* cut_records;  // the caller's room for the records whose text was cut, each once
  uint32_t cut_capacity;
  uint32_t cut_count;     // how many there were (more than the room: only the first are kept)
  uint32_t pages_written;
};

// Draws the job; true when all pages were drawn and written. `result` says
// what happened either way. The module runs on the shared C++ runtime and
// the program that loads it on a static copy of its own, so no exception
// can pass between them: a failure of any kind comes back as false with
// its message.
typedef bool (*QuorbelDrawPages)(const PageJob* job, PageResult* result) noexcept;
bool quorbel_draw_pages(const PageJob* job, PageResult* result) noexcept;

#define QUORBEL_DRAW_PAGES_SYMBOL "quorbel_draw_pages"
}

#endif  // QUORBEL_PAGES_PAGE_JOB_H
