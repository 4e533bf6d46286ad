// The display: modes 0, 7, 8 and 9, two pages of attribute pixels in mode 8, the palette, the text
// grid with its text position and colour, and the drawing operations.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace merry {

struct Console;

// One cell of the text screen (mode 0).
struct TextCell {
  uint8_t code = ' ';
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool operator==(const TextCell&) const = default;
};

struct TextPosition {
  int row = 1;
  int column = 1;  // may stand one past the grid's last column: the line end is then pending
};

inline constexpr int kTextRows = 25;
inline constexpr int kPageCount = 2;

struct Display {
  int mode = 0;
  int drawPage = 0;
  int shownPage = 0;
  int columns = 80;  // text grid width; 40 in mode 7 and in the 40-column text mode
  int width = 0;     // picture size in pixels; 0 in text mode
  int height = 0;
  int cellHeight = 8;  // 14 in mode 9
  std::array<TextPosition, kPageCount> position{};
  int textColour = 7;
  int textBackground = 0;  // mode 0 only; in the graphics modes palette entry 0 is the background
  std::array<uint8_t, 16> palette{};
  std::array<std::vector<uint8_t>, kPageCount> pages;  // one attribute byte a pixel
  std::vector<TextCell> cells;                         // mode 0: columns x 25
  bool cursorVisible = false;
  bool inputCursor = false;  // the line input marks its input position, in every mode
  uint64_t generation = 0;   // counts changes of what the shown page looks like
};

// Puts the display in the state it has at program start: the host's 80x25 text mode.
void ResetDisplay(Display& d);

void SelectMode(Console& c, int mode, int drawPage, int shownPage);
void SetTextGrid(Console& c, int columns, int rows);
void ClearScreen(Console& c);
void SetTextPosition(Console& c, int row, int column);
int TextRow(const Console& c);
int TextColumn(const Console& c);
void WriteText(Console& c, std::string_view text, bool endLine);
void WriteNumber(Console& c, double value, bool endLine);
void WriteFormatted(Console& c, std::string_view mask, double value, bool endLine);
void SetColour(Console& c, int textColour);
void SetColour(Console& c, int textColour, int background);
void ApplyPalette(Console& c, const std::array<int, 16>& table);
void CopyPage(Console& c, int fromPage, int toPage);
void DrawLine(Console& c, int x1, int y1, int x2, int y2, int attribute);
void DrawBox(Console& c, int x1, int y1, int x2, int y2, int attribute);
void FillBox(Console& c, int x1, int y1, int x2, int y2, int attribute);
void DrawCircle(Console& c, int centreX, int centreY, double radius, int attribute);
void HideKeyLabels(Console& c);
void SetCursorVisible(Console& c, bool on);

// Reading the display back, for the line input, the frame and tests.
const TextPosition& CurrentPosition(const Console& c);
uint8_t PixelAt(const Console& c, int page, int x, int y);  // 0 outside the picture
const TextCell& CellAt(const Console& c, int row, int column);

}  // namespace merry
