#include "pdf/pdf_document.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <unordered_map>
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

// What fontconfig is asked for: DejaVu Sans Mono, or the monospace font it offers instead.
FcPattern* wanted_font() {
  FcPattern* want = FcPatternCreate();
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddInteger(want, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  return want;
}

// The font fontconfig offers for it: DejaVu Sans Mono where it is installed.
cairo_font_face_t* monospace_face(FcPattern* want) {
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, want, &result);
  if (!found) throw PdfError(no_font("no monospace font found"));
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
  FcPatternDestroy(found);
  return face;
}

// Every character is placed by us, so the fonts' advances are taken unrounded and their
// outlines unhinted.
cairo_font_options_t* unhinted() {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  return options;
}

// A face at size 1.
cairo_scaled_font_t* unit_font(cairo_font_face_t* face) {
  cairo_matrix_t size, ctm;
  cairo_matrix_init_identity(&size);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = unhinted();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &ctm, options);
  cairo_font_options_destroy(options);
  return font;
}

// The font's glyph for a character, 0 when it has none.
uint32_t glyph_index(cairo_scaled_font_t* font, char32_t c) {
  std::string utf8;
  append_utf8(utf8, c);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr,
                                   nullptr, nullptr);
  const uint32_t index = count == 1 ? uint32_t(glyphs[0].index) : 0;
  cairo_glyph_free(glyphs);
  return index;
}

double advance_of(cairo_scaled_font_t* font, uint32_t index) {
  cairo_glyph_t glyph{index, 0, 0};
  cairo_text_extents_t m;
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &m);
  return m.x_advance;
}

// ISO 8601 in UTC, as cairo takes the creation date.
std::string iso_date(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// A font the document draws with: DejaVu Sans Mono first, then those fontconfig offers for
// the characters it lacks.
struct Font {
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* unit = nullptr;  // at size 1
};

// Where a character's glyph is found: in which of the fonts, which glyph, and its width at
// size 1. A character no font has is drawn as the first font's empty box (glyph 0).
struct Mapped {
  static constexpr uint16_t kUnknown = 0xFFFF;  // not looked up yet
  uint16_t font = kUnknown;
  uint32_t glyph = 0;
  double advance = 0;
};

// The width of a glyph's cells, in page units.
int span(const Glyph& g) { return g.width * std::max(g.cells, 1); }

// The font a run of glyphs is drawn in: which, its size, and how wide it is drawn.
struct RunFont {
  uint16_t font = Mapped::kUnknown;
  double size = 0, across = 0;
  bool operator==(const RunFont&) const = default;
};

}  // namespace

struct PdfDocument::Cairo {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  FcPattern* want = nullptr;
  std::vector<Font> fonts;
  // fontconfig's fonts in order of likeness to the first, each covering characters the ones
  // before it do not; asked for once, when the first font lacks a character.
  FcFontSet* fallbacks = nullptr;
  std::vector<uint16_t> fallback_font;  // each fallback's place in `fonts`, once made
  // Each character's glyph once looked up: most in an array, the rest in a map.
  std::vector<Mapped> basic = std::vector<Mapped>(0x10000);
  std::unordered_map<char32_t, Mapped> astral;
  double advance = 0;  // a character's width at size 1 in the first font
  // One run of glyphs in one font at one size, and their text, reused from page to page.
  std::vector<cairo_glyph_t> run;
  std::string run_text;
  std::vector<cairo_text_cluster_t> run_clusters;
  std::vector<Glyph> sorted;  // a placed page's glyphs in drawing order, reused

  ~Cairo() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    for (const Font& f : fonts) {
      cairo_scaled_font_destroy(f.unit);
      cairo_font_face_destroy(f.face);
    }
    if (fallbacks) FcFontSetDestroy(fallbacks);
    if (want) FcPatternDestroy(want);
  }
  void take_font();
  void add_font(cairo_font_face_t* face);
  const Mapped& mapped(char32_t c);
  Mapped look_up(char32_t c);
  Mapped look_up_fallback(char32_t c);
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
  c.want = wanted_font();
  c.add_font(monospace_face(c.want));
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

void PdfDocument::Cairo::add_font(cairo_font_face_t* face) {
  fonts.push_back({face, unit_font(face)});
}

// A code page 437 character the first font lacked would print as an empty box even in a
// job of plain addresses: such a font is refused.
void PdfDocument::Cairo::take_font() {
  cairo_font_options_t* options = unhinted();
  cairo_set_font_face(cr, fonts[0].face);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  for (int b = 33; b < 255; ++b)
    if (glyph_index(fonts[0].unit, cp437_to_unicode(uint8_t(b))) == 0)
      throw PdfError(no_font("the font has no character " + std::to_string(b) + " of code page 437"));
  advance = advance_of(fonts[0].unit, glyph_index(fonts[0].unit, 'M'));
}

const Mapped& PdfDocument::Cairo::mapped(char32_t c) {
  Mapped& m = c < basic.size() ? basic[c] : astral[c];
  if (m.font == Mapped::kUnknown) m = look_up(c);
  return m;
}

Mapped PdfDocument::Cairo::look_up(char32_t c) {
  if (const uint32_t glyph = glyph_index(fonts[0].unit, c)) return {0, glyph, advance};
  return look_up_fallback(c);
}

// The first of fontconfig's fonts that has the character. A font that says it has it but
// gives no glyph is passed over.
Mapped PdfDocument::Cairo::look_up_fallback(char32_t c) {
  if (!fallbacks) {
    FcResult result;
    fallbacks = FcFontSort(nullptr, want, FcTrue, nullptr, &result);
    if (!fallbacks) fallbacks = FcFontSetCreate();
    fallback_font.assign(size_t(fallbacks->nfont), Mapped::kUnknown);
  }
  for (int i = 0; i < fallbacks->nfont; ++i) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(fallbacks->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
        !FcCharSetHasChar(chars, FcChar32(c)))
      continue;
    uint16_t& font = fallback_font[size_t(i)];
    if (font == Mapped::kUnknown) {
      FcPattern* ready = FcFontRenderPrepare(nullptr, want, fallbacks->fonts[i]);
      add_font(cairo_ft_font_face_create_for_pattern(ready));
      FcPatternDestroy(ready);
      font = uint16_t(fonts.size() - 1);
    }
    if (const uint32_t glyph = glyph_index(fonts[font].unit, c))
      return {font, glyph, advance_of(fonts[font].unit, glyph)};
  }
  return {0, 0, advance};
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
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> want(wanted_font(), FcPatternDestroy);
    cairo_font_face_t* face = monospace_face(want.get());
    cairo_scaled_font_t* font = unit_font(face);
    const double advance = advance_of(font, glyph_index(font, 'M'));
    cairo_scaled_font_destroy(font);
    cairo_font_face_destroy(face);
    if (!(advance > 0)) throw PdfError(no_font("the font has no width"));
    return advance;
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
    const bool one_blank_after = before && before->y == g.y && g.x - (before->x + span(*before)) == g.width;
    const int left = one_blank_after ? g.x - g.width : g.x;
    cairo_rectangle(cr, left, g.y, g.x + span(g) - left, g.height);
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
  RunFont font;
  for (const Glyph& g : *glyphs) {
    const double left = g.x * scale_ + right_, top = g.y * scale_ + down_;
    if (left >= width || top >= height || left + span(g) * scale_ <= 0 || top + g.height * scale_ <= 0)
      continue;
    const Mapped& m = c.mapped(g.c);
    // The pitch gives the size; a glyph wider than its cells is narrowed to them, a narrower
    // one stands in their middle.
    const double size = g.width * scale_ / c.advance, cells = g.cells * g.width * scale_;
    const double natural = m.advance * size;
    const RunFont wanted{m.font, size, g.cells > 0 && natural > cells ? size * cells / natural : size};
    if (wanted != font) {
      c.show_run();
      font = wanted;
      cairo_set_font_face(c.cr, c.fonts[font.font].face);
      cairo_matrix_t matrix;
      cairo_matrix_init_scale(&matrix, font.across, font.size);
      cairo_set_font_matrix(c.cr, &matrix);
    }
    const double inset = g.cells > 0 && natural < cells ? (cells - natural) / 2 : 0;
    // The baseline lies three quarters of the line down its cell, as on a LaserJet.
    c.run.push_back({m.glyph, left + inset, top + g.height * 0.75 * scale_});
    const size_t before = c.run_text.size();
    append_utf8(c.run_text, g.c);
    c.run_clusters.push_back({int(c.run_text.size() - before), 1});
  }
  c.show_run();
}

void PdfDocument::end() {
  cairo_show_page(cairo_->cr);
  check();
  ++pages_;
}

// Each glyph goes with its character, so the text comes out as it went in, even where a
// font draws two characters with one glyph or has no glyph for one.
void PdfDocument::Cairo::show_run() {
  if (run.empty()) return;
  cairo_show_text_glyphs(cr, run_text.data(), int(run_text.size()), run.data(), int(run.size()),
                         run_clusters.data(), int(run_clusters.size()), cairo_text_cluster_flags_t(0));
  run.clear();
  run_text.clear();
  run_clusters.clear();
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
