#include "pdf/pdf_document.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace q {

namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
constexpr double kUnitsPerPoint = kInch / 72.0;

// cairo hands the document over in pieces as it makes it.
cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) noexcept {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

std::string no_font(const std::string& why) {
  return "PDF: " + why + "; install the font " + kFamily + " (package fonts-dejavu-core)";
}

// The monospace font fontconfig offers for DejaVu Sans Mono: that one where it is installed.
cairo_font_face_t* monospace_face() {
  FcPattern* want = FcPatternCreate();
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddInteger(want, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, want, &result);
  FcPatternDestroy(want);
  if (!found) throw PdfError(no_font("no monospace font found"));
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
  FcPatternDestroy(found);
  return face;
}

// ISO 8601 in UTC, as cairo takes the creation date.
std::string iso_date(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

struct PdfDocument::Cairo {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_face_t* face = nullptr;
  std::array<unsigned long, 256> glyph{};  // the font's glyph of each byte
  double advance = 0;                      // a character's width at size 1
  // One run of characters at one pitch, reused from page to page.
  std::vector<cairo_glyph_t> run;
  std::vector<Glyph> sorted;  // a placed page's glyphs in drawing order, reused

  ~Cairo() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (face) cairo_font_face_destroy(face);
  }
  void take_font();
  void show_run();
};

std::time_t creation_time(const char* source_date_epoch, std::time_t now) {
  if (!source_date_epoch || !*source_date_epoch) return now;
  const char* end = source_date_epoch + std::strlen(source_date_epoch);
  long long seconds = 0;
  auto [stop, error] = std::from_chars(source_date_epoch, end, seconds);
  if (error != std::errc() || stop != end || seconds < 0) return now;
  return std::time_t(seconds);
}

std::time_t creation_time() { return creation_time(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr)); }

void release_pdf_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

PdfDocument::PdfDocument(const Nudge& nudge, std::time_t created)
    : cairo_(std::make_unique<Cairo>()),
      scale_(nudge.scale_percent / 100.0 / kUnitsPerPoint),
      right_(nudge.right_mm * 72 / 25.4),
      down_(nudge.down_mm * 72 / 25.4) {
  if (nudge.scale_percent < 1) throw PdfError("PDF: a scale of " + std::to_string(nudge.scale_percent) + "%");
  Cairo& c = *cairo_;
  c.face = monospace_face();
  // The page size is set for each page as it is drawn.
  c.surface = cairo_pdf_surface_create_for_stream(collect, &out_, 1, 1);
  c.cr = cairo_create(c.surface);
  check();
  cairo_pdf_surface_set_metadata(c.surface, CAIRO_PDF_METADATA_CREATOR, "QUILLORY");
  cairo_pdf_surface_set_metadata(c.surface, CAIRO_PDF_METADATA_CREATE_DATE, iso_date(created).c_str());
  c.take_font();
  check();
  cairo_set_source_rgb(c.cr, 0, 0, 0);
}

// Every character is placed by us, so the font's advances are taken unrounded. A byte whose
// character the font lacks would print as an empty box: the font is refused instead.
void PdfDocument::Cairo::take_font() {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_face(cr, face);
  cairo_set_font_options(cr, options);
  cairo_set_font_size(cr, 1);
  cairo_font_options_destroy(options);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  for (int b = 33; b < 255; ++b) {
    std::string ch;
    append_utf8(ch, cp437_to_unicode(uint8_t(b)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_scaled_font_text_to_glyphs(font, 0, 0, ch.data(), int(ch.size()), &glyphs, &count,
                                     nullptr, nullptr, nullptr);
    glyph[size_t(b)] = count == 1 ? glyphs[0].index : 0;
    cairo_glyph_free(glyphs);
    if (glyph[size_t(b)] == 0)
      throw PdfError(no_font("the font has no character " + std::to_string(b) + " of code page 437"));
  }
  cairo_text_extents_t m;
  cairo_glyph_t em{glyph['M'], 0, 0};
  cairo_scaled_font_glyph_extents(font, &em, 1, &m);
  advance = m.x_advance;
}

// Left unfinished (the job was abandoned), cairo still ends the document, into a buffer
// nobody takes.
PdfDocument::~PdfDocument() = default;

void PdfDocument::add(const Page& page) {
  start(page);
  draw_glyphs(page);
  end();
}

void PdfDocument::add_with_grid(const Page& page, int step) {
  start(page);
  draw_grid(page, step);
  draw_glyphs(page);
  end();
}

void PdfDocument::add_with_outlines(const Page& page, const std::vector<Box>& boxes, int round) {
  start(page);
  draw_outlines(boxes, round);
  draw_glyphs(page);
  end();
}

double character_width() {
  static const double width = [] {
    cairo_font_face_t* face = monospace_face();
    cairo_matrix_t size, ctm;
    cairo_matrix_init_identity(&size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &ctm, options);
    cairo_text_extents_t m;
    cairo_scaled_font_text_extents(font, "M", &m);
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    if (!(m.x_advance > 0)) throw PdfError(no_font("the font has no width"));
    return m.x_advance;
  }();
  return width;
}

void PdfDocument::start(const Page& page) {
  Cairo& c = *cairo_;
  cairo_pdf_surface_set_size(c.surface, page.width / kUnitsPerPoint, page.height / kUnitsPerPoint);
}

// cairo's matrix stays at identity, in points, for the glyphs, which are placed by our own
// arithmetic; only the grid is drawn in page units, under a matrix of its own.
void PdfDocument::draw_grid(const Page& page, int step) {
  cairo_t* cr = cairo_->cr;
  cairo_save(cr);
  cairo_translate(cr, right_, down_);
  cairo_scale(cr, scale_, scale_);
  for (const bool heavy : {false, true}) {
    cairo_set_line_width(cr, heavy ? 60 : 20);  // about 0.6 and 0.2 points
    for (int n = 0; n * step <= std::max(page.width, page.height); ++n) {
      if ((n % 5 == 0) != heavy) continue;
      if (n * step <= page.width) {
        cairo_move_to(cr, n * step, 0);
        cairo_line_to(cr, n * step, page.height);
      }
      if (n * step <= page.height) {
        cairo_move_to(cr, 0, n * step);
        cairo_line_to(cr, page.width, n * step);
      }
    }
    cairo_stroke(cr);
  }
  // The numbers and the caption stand on white: no line runs through a word, nor through
  // the one blank between two words of a line.
  cairo_set_source_rgb(cr, 1, 1, 1);
  const Glyph* before = nullptr;
  for (const Glyph& g : page.glyphs) {
    const bool one_blank_after = before && before->y == g.y && g.x - (before->x + before->width) == g.width;
    const int left = one_blank_after ? g.x - g.width : g.x;
    cairo_rectangle(cr, left, g.y, g.x + g.width - left, g.height);
    before = &g;
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void PdfDocument::draw_outlines(const std::vector<Box>& boxes, int round) {
  cairo_t* cr = cairo_->cr;
  cairo_save(cr);
  cairo_translate(cr, right_, down_);
  cairo_scale(cr, scale_, scale_);
  cairo_set_line_width(cr, 30);  // about 0.3 points
  for (const Box& b : boxes) {
    const double r = std::min({double(round), b.width / 2.0, b.height / 2.0});
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.x + b.width - r, b.y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, b.x + b.width - r, b.y + b.height - r, r, 0, M_PI / 2);
    cairo_arc(cr, b.x + r, b.y + b.height - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, b.x + r, b.y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void PdfDocument::draw_glyphs(const Page& page) {
  Cairo& c = *cairo_;
  const double width = page.width / kUnitsPerPoint, height = page.height / kUnitsPerPoint;
  // Placed text is drawn a size and a baseline at a time: labels side by side that share
  // them make one line of text, as a row of classic labels does.
  const std::vector<Glyph>* glyphs = &page.glyphs;
  if (page.placed) {
    c.sorted = page.glyphs;
    std::stable_sort(c.sorted.begin(), c.sorted.end(), [](const Glyph& a, const Glyph& b) {
      return std::tie(a.width, a.y, a.x) < std::tie(b.width, b.y, b.x);
    });
    glyphs = &c.sorted;
  }
  int pitch = 0;
  for (const Glyph& g : *glyphs) {
    const double left = g.x * scale_ + right_, top = g.y * scale_ + down_;
    if (left >= width || top >= height || left + g.width * scale_ <= 0 || top + g.height * scale_ <= 0)
      continue;
    if (g.width != pitch) {
      c.show_run();
      pitch = g.width;
      cairo_set_font_size(c.cr, pitch * scale_ / c.advance);
    }
    // The baseline lies three quarters of the line down its cell, as on a LaserJet.
    c.run.push_back({c.glyph[g.byte], left, top + g.height * 0.75 * scale_});
  }
  c.show_run();
}

void PdfDocument::end() {
  cairo_show_page(cairo_->cr);
  check();
  ++pages_;
}

// cairo names each glyph's character from the font's own character map, so the text can be
// taken out again without handing cairo the text beside the glyphs, which costs time per
// character.
void PdfDocument::Cairo::show_run() {
  if (run.empty()) return;
  cairo_show_glyphs(cr, run.data(), int(run.size()));
  run.clear();
}

void PdfDocument::finish() {
  if (finished_) return;
  finished_ = true;
  cairo_surface_finish(cairo_->surface);
  check();
}

std::string PdfDocument::take() { return std::exchange(out_, std::string()); }

void PdfDocument::check() const {
  cairo_status_t status = cairo_status(cairo_->cr);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(cairo_->surface);
  if (status != CAIRO_STATUS_SUCCESS) throw PdfError(std::string("PDF: ") + cairo_status_to_string(status));
}

}  // namespace q
