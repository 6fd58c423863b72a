// The 80 x 25 text screen: a grid of characters with DOS colour attributes, and windows that
// save the cells under them and put them back when they close. A wide character (Japanese,
// an emoji) takes two cells: its own and a continuation cell after it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// DOS colours: attribute = foreground | background << 4.
enum Colour : uint8_t {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
  kDarkGray, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite
};
constexpr uint8_t attr(Colour fg, Colour bg) { return uint8_t(fg | (bg << 4)); }

// The highlight bar of every menu and list.
constexpr uint8_t kBarColour = attr(kBlack, kLightGray);

// Glyphs the screens draw (UTF-8).
namespace glyph {
inline constexpr const char* kUp = "↑";
inline constexpr const char* kDown = "↓";
inline constexpr const char* kRight = "→";
inline constexpr const char* kLeft = "←";
inline constexpr const char* kEnter = "◄┘";  // the Enter key: an arrow and its tail
}

// What the cell after a wide character holds.
constexpr char32_t kWideTail = 0;

struct Cell {
  char32_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class Border { None, Single, Double };

// A rectangle of the screen, 1-based.
struct Area {
  int top = 1, left = 1, rows = kScreenRows, cols = kScreenCols;
  bool operator==(const Area&) const = default;
};

class Screen {
 public:
  Screen();
  Cell& at(int row, int col);  // 1-based
  const Cell& at(int row, int col) const;
  // Write UTF-8 text at a position (1-based) in one attribute; clipped at the right edge,
  // where a wide character that does not fit leaves a blank. A byte that is not UTF-8 shows
  // its code page 437 glyph.
  void put(int row, int col, std::string_view text, uint8_t a);
  void fill(int top, int left, int bottom, int right, char32_t ch, uint8_t a);
  void box(int top, int left, int bottom, int right, Border b, uint8_t a);
  void hline(int row, int left, int right, uint8_t a);  // a single line
  // Scroll the rectangle's contents by n rows (n > 0 up, n < 0 down), blanking what opens.
  void scroll(int top, int left, int bottom, int right, int n, uint8_t a);
  // Text of a row (UTF-8), or of part of it.
  std::string text(int row, int col = 1, int width = kScreenCols) const;

  void cursor(int row, int col) {
    cur_row_ = row;
    cur_col_ = col;
    field_.reset();
  }
  // The cursor in an entry field: a refusal shows on the whole field.
  void cursor_in_field(int row, int col, const Area& field) {
    cursor(row, col);
    field_ = field;
  }
  void show_cursor(bool on) { cursor_on_ = on; }
  void insert_cursor(bool on) { insert_shape_ = on; }
  int cursor_row() const { return cur_row_; }
  int cursor_col() const { return cur_col_; }
  bool cursor_on() const { return cursor_on_; }
  bool insert_shape() const { return insert_shape_; }

  // A refused key: the terminal beeps and briefly flashes where the refusal is, since many
  // terminals have a silent bell: the entry field the cursor is in, else the cursor's row,
  // else (no cursor shown) the whole screen.
  void beep();
  int beeps() const { return beeps_; }
  // Where the last refusal shows.
  const Area& refused() const { return refused_; }
  // The refusal the terminal has not shown yet, taken once.
  std::optional<Area> take_refusal() { return std::exchange(pending_, std::nullopt); }

  // A generation number that changes whenever a cell changes, for the terminal's redraw.
  uint64_t generation() const { return gen_; }

 private:
  void set(int row, int col, Cell cell);  // keeps no half of a wide character
  Cell* line(int row);                    // the cells of a row, to write
  void put_ascii(int row, int col, std::string_view text, uint8_t a);  // printable, on the screen
  std::array<Cell, kScreenRows * kScreenCols> cells_{};
  int cur_row_ = 1, cur_col_ = 1;
  bool cursor_on_ = false, insert_shape_ = false;
  std::optional<Area> field_;
  int beeps_ = 0;
  Area refused_;
  std::optional<Area> pending_;
  uint64_t gen_ = 0;
  friend class Window;
};

// A window: a rectangle of the screen with its own colours and frame. Coordinates of its
// methods count from its top-left corner, frame included. Closing (destruction) restores
// the cells and the cursor that were there when it opened.
class Window {
 public:
  Window(Screen& s, int top, int left, int rows, int cols, uint8_t a,
         Border b = Border::None, std::string_view title = {}, int title_col = 4);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void put(int row, int col, std::string_view text);
  void put(int row, int col, std::string_view text, uint8_t a);
  void fill(int row, int col, int rows, int cols, uint8_t a);  // blank a rectangle
  void clear_row(int row, int col, int width);
  void hline(int row);  // a single-line separator joined to the frame
  void box(int top, int left, int bottom, int right, Border b);  // a frame inside the window
  // The highlight bar over `width` cells of a row (on), or the window's colour back (off);
  // the text stays as it is.
  void bar(int row, int col, int width, bool on);
  void scroll(int row, int col, int rows, int cols, int n);
  void cursor(int row, int col);
  // The cursor at (row, col) of an entry field of `rows` x `cols` starting at (top, left).
  void cursor_in_field(int row, int col, int top, int left, int rows, int cols);
  void show_cursor(bool on) { scr_.show_cursor(on); }

  Screen& screen() { return scr_; }
  int top() const { return top_; }
  int left() const { return left_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  uint8_t colour() const { return attr_; }

 private:
  Screen& scr_;
  int top_, left_, rows_, cols_;
  uint8_t attr_;
  Border border_;
  std::vector<Cell> saved_;  // the covered cells
  int saved_row_, saved_col_;
  std::optional<Area> saved_field_;
  bool saved_on_, saved_ins_;
};

// Where a window of a given size stands when the layout leaves it open: centred.
int centred_top(int rows);
int centred_left(int cols);

}  // namespace q
