// The module's entry point: cairo surfaces for the PDF and the PNG, pango
// for the text. One font map and one layout serve every block, so a run of
// thousands of labels looks the font up once and lays out each block once
// unless it has to shrink.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "pages/page_job.h"

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr double kHairline = 0.5;

void say(PageResult* result, const char* why) { std::snprintf(result->message, sizeof result->message, "%s", why); }

struct Output {
  const PageJob* job;
};

// Called from inside cairo, which no exception may cross.
cairo_status_t write_output(void* closure, const unsigned char* data, unsigned int length) noexcept {
  const PageJob* job = static_cast<Output*>(closure)->job;
  return job->write(job->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Lays out and draws the blocks of text, keeping what the last block set.
struct Typesetter {
  PangoFontMap* map = nullptr;  // fonts are looked up and cached here, once a job
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  PangoFontDescription* font = nullptr;
  double size = 0;
  bool bold = false;
  std::string text;
  std::set<uint32_t> cut;  // in record order, so the first ones are kept

  bool open(PageResult* result) {
    map = pango_cairo_font_map_new();
    context = pango_font_map_create_context(map);
    // Unhinted metrics: a width measured at one size scales to another.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);  // sizes in points are lengths on the page
    pango_context_set_round_glyph_positions(context, FALSE);
    font = pango_font_description_from_string(kFamily);
    PangoFont* found = pango_font_map_load_font(map, context, font);
    std::string family;
    if (found != nullptr) {
      PangoFontDescription* d = pango_font_describe(found);
      family = pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "";
      pango_font_description_free(d);
      g_object_unref(found);
    }
    if (family != kFamily) {
      say(result, "the font DejaVu Sans is not installed (Debian package fonts-dejavu-core)");
      return false;
    }
    layout = pango_layout_new(context);
    return true;
  }

  ~Typesetter() {
    if (layout != nullptr) g_object_unref(layout);
    if (font != nullptr) pango_font_description_free(font);
    if (context != nullptr) g_object_unref(context);
    if (map != nullptr) g_object_unref(map);
  }

  void set_font(double points, bool heavy) {
    if (points == size && heavy == bold) return;
    size = points;
    bold = heavy;
    pango_font_description_set_size(font, static_cast<int>(std::lround(points * PANGO_SCALE)));
    pango_font_description_set_weight(font, heavy ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
  }

  PangoRectangle measure() {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical;
  }

  static bool fits(const PangoRectangle& r, double width, double height) {
    return r.width <= width * PANGO_SCALE && r.height <= height * PANGO_SCALE;
  }

  // Cuts every line wider than `width` at the last character boundary that
  // keeps it inside. Gives false when nothing was wider.
  bool cut_wide_lines(double width) {
    std::string kept;
    bool any = false;
    int count = pango_layout_get_line_count(layout);
    for (int i = 0; i < count; ++i) {
      PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
      PangoRectangle r;
      pango_layout_line_get_extents(line, nullptr, &r);
      int start = line->start_index;
      int end = start + line->length;
      if (r.width > width * PANGO_SCALE) {
        int index = end;
        int trailing = 0;
        // The character under the right edge, and everything after it, goes.
        pango_layout_line_x_to_index(line, static_cast<int>(width * PANGO_SCALE), &index, &trailing);
        end = std::max(start, std::min(end, index));
        if (end == start + line->length && end > start) {
          // Rounding left the line a hair too wide: take one more character off.
          end = static_cast<int>(g_utf8_find_prev_char(text.c_str() + start, text.c_str() + end) - text.c_str());
        }
        any = true;
      }
      if (i > 0) kept += '\n';
      kept.append(text, start, end - start);
    }
    if (any) {
      text = kept;
      pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    }
    return any;
  }

  // Drops the last line. False when there was none left.
  bool drop_last_line() {
    size_t newline = text.rfind('\n');
    if (newline == std::string::npos) {
      if (text.empty()) return false;
      text.clear();
    } else {
      text.erase(newline);
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return true;
  }

  void draw(cairo_t* cr, const PageJob& job, const PageText& t) {
    text.clear();
    for (uint32_t k = 0; k < t.line_count; ++k) {
      if (k > 0) text += '\n';
      text += job.lines[t.first_line + k];
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    set_font(t.size, t.bold != 0);
    PangoRectangle r = measure();
    bool was_cut = false;
    if (!fits(r, t.width, t.height)) {
      // Widths and heights scale with the size: one step to the size that
      // fits, then small ones for what the rounding of sizes leaves over.
      double scale = std::min(t.width * PANGO_SCALE / std::max(1, r.width),
                              t.height * PANGO_SCALE / std::max(1, r.height));
      double points = std::max(t.smallest, std::min(t.size, t.size * scale * 0.999));
      set_font(points, t.bold != 0);
      r = measure();
      while (!fits(r, t.width, t.height) && points > t.smallest) {
        points = std::max(t.smallest, points * 0.98);
        set_font(points, t.bold != 0);
        r = measure();
      }
      while (r.height > t.height * PANGO_SCALE && drop_last_line()) {
        was_cut = true;
        r = measure();
      }
      for (int tries = 0; r.width > t.width * PANGO_SCALE && tries < 8; ++tries) {
        if (!cut_wide_lines(t.width)) break;
        was_cut = true;
        r = measure();
      }
      if (!fits(r, t.width, t.height)) {
        text.clear();  // nothing is drawn rather than something over the edge
        pango_layout_set_text(layout, "", 0);
        was_cut = true;
        r = measure();
      }
    }
    if (was_cut && t.record != 0) cut.insert(t.record);
    if (text.empty()) return;
    double y = t.y - static_cast<double>(r.y) / PANGO_SCALE;
    if (t.middle != 0) y += (t.height - static_cast<double>(r.height) / PANGO_SCALE) / 2;
    if (t.align != kAlignLeft && pango_layout_get_line_count(layout) > 1) {
      // Each line centred or to the right in the box: only now, when the
      // lines are known to fit, may the layout have a width (with one it
      // would wrap them).
      pango_layout_set_width(layout, static_cast<int>(std::ceil(t.width * PANGO_SCALE)));
      pango_layout_set_alignment(layout, t.align == kAlignCentre ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
      cairo_move_to(cr, t.x, y);
      pango_cairo_show_layout(cr, layout);
      pango_layout_set_width(layout, -1);
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      return;
    }
    double x = t.x - static_cast<double>(r.x) / PANGO_SCALE;
    if (t.align == kAlignCentre) x += (t.width - static_cast<double>(r.width) / PANGO_SCALE) / 2;
    if (t.align == kAlignRight) x += t.width - static_cast<double>(r.width) / PANGO_SCALE;
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  }
};

void draw_shape(cairo_t* cr, const PageShape& s) {
  cairo_new_path(cr);
  if (s.kind == kShapeEllipse) {
    cairo_save(cr);
    cairo_translate(cr, s.x + s.width / 2, s.y + s.height / 2);
    cairo_scale(cr, s.width / 2, s.height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  } else {
    double r = std::min({s.corner, s.width / 2, s.height / 2});
    double x = s.x;
    double y = s.y;
    double w = s.width;
    double h = s.height;
    if (r <= 0) {
      cairo_rectangle(cr, x, y, w, h);
    } else {
      cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
      cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
      cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
    }
  }
  cairo_stroke(cr);
}

bool check_job(const PageJob* job, PageResult* result) {
  if (job->version != QUORBEL_PAGE_JOB_VERSION) {
    say(result, "the page module is of another build of quorbel");
    return false;
  }
  if (job->page_count == 0 || job->write == nullptr || !(job->page_width > 0) || !(job->page_height > 0)) {
    say(result, "nothing to draw");
    return false;
  }
  for (uint32_t p = 0; p < job->page_count; ++p) {
    const PageContents& page = job->pages[p];
    if (page.first_text + page.text_count > job->text_count ||
        page.first_shape + page.shape_count > job->shape_count) {
      say(result, "a page of the job reaches past its texts or shapes");
      return false;
    }
  }
  for (uint32_t k = 0; k < job->text_count; ++k) {
    if (job->texts[k].first_line + job->texts[k].line_count > job->line_count) {
      say(result, "a text of the job reaches past its lines");
      return false;
    }
  }
  return true;
}

struct SurfaceDestroyer {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroyer {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

bool draw_job(const PageJob* job, PageResult* result) {
  if (!check_job(job, result)) return false;

  Typesetter typesetter;
  if (!typesetter.open(result)) return false;

  Output output{job};
  bool png = job->output == kOutputPng;
  double dots = QUORBEL_PNG_DOTS_PER_INCH / 72.0;
  std::unique_ptr<cairo_surface_t, SurfaceDestroyer> surface(
      png ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(job->page_width * dots - 1e-6)),
                                       static_cast<int>(std::ceil(job->page_height * dots - 1e-6)))
          : cairo_pdf_surface_create_for_stream(write_output, &output, job->page_width, job->page_height));
  if (!png) {
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, job->title != nullptr ? job->title : "");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Quorbel");
  }
  std::unique_ptr<cairo_t, ContextDestroyer> context(cairo_create(surface.get()));
  cairo_t* cr = context.get();
  if (png) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, dots, dots);
  }
  pango_cairo_update_context(cr, typesetter.context);
  pango_layout_context_changed(typesetter.layout);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, kHairline);

  // Batch by batch: each page goes to the output as it is shown, and the
  // next batch takes the place of the one drawn.
  PageJob batch = *job;
  bool more = true;
  bool checked = true;
  while (more && cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    uint32_t pages = png ? std::min<uint32_t>(batch.page_count, 1) : batch.page_count;
    for (uint32_t p = 0; p < pages && cairo_status(cr) == CAIRO_STATUS_SUCCESS; ++p) {
      const PageContents& page = batch.pages[p];
      for (uint32_t k = 0; k < page.shape_count; ++k) draw_shape(cr, batch.shapes[page.first_shape + k]);
      for (uint32_t k = 0; k < page.text_count; ++k) typesetter.draw(cr, batch, batch.texts[page.first_text + k]);
      if (!png) cairo_show_page(cr);
      ++result->pages_written;
    }
    more = !png && batch.next != nullptr && batch.next(batch.next_closure, &batch);
    if (more && !check_job(&batch, result)) {
      checked = false;
      break;
    }
  }
  if (!checked) return false;
  cairo_status_t status = cairo_status(cr);
  context.reset();
  if (status == CAIRO_STATUS_SUCCESS && png) {
    status = cairo_surface_write_to_png_stream(surface.get(), write_output, &output);
  }
  cairo_surface_finish(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
  surface.reset();

  for (uint32_t record : typesetter.cut) {
    if (result->cut_count < result->cut_capacity) result->cut_records[result->cut_count] = record;
    ++result->cut_count;
  }
  if (status == CAIRO_STATUS_WRITE_ERROR) {
    say(result, "the output could not be written");
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    std::snprintf(result->message, sizeof result->message, "cairo: %s", cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool quorbel_draw_pages(const PageJob* job,
                                                                         PageResult* result) noexcept {
  result->message[0] = 0;
  result->cut_count = 0;
  result->pages_written = 0;
  try {
    return draw_job(job, result);
  } catch (const std::exception& e) {
    std::snprintf(result->message, sizeof result->message, "the pages could not be drawn: %s", e.what());
  } catch (...) {
    say(result, "the pages could not be drawn");
  }
  return false;
}
