// The launcher's own state and routines: start-up, the menu screen, the menu loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace merry {

struct Console;

struct StartOptions {
  int16_t musicOn = 0;
  int16_t backgroundStyle = 0;
};

// Entry k: the colour number that attribute k shows when the table is applied.
using PaletteTable = std::array<int, 16>;

// The word that starts the bonus game instead of the menu.
inline constexpr std::string_view kBonusStartWord = "BONUS";
inline constexpr int kWordSlots = 6;

// Start-up: the program's entry. `commandTail` is the text that follows the program's name.
void RunLauncher(Console& c, std::string_view commandTail);

// The command tail as the program reads it: leading blanks skipped, cut at a carriage return or
// a NUL, a to z upper-cased.
std::string ReadCommandTail(std::string_view raw);
void NextWord(std::string& line, std::string_view separators, std::string& word);
void SplitWords(std::string_view line, std::string_view separators, std::string* slots, int lower,
                int upper);

// What the words of a command tail choose; `startsBonus` when the bonus word came first.
struct TailChoice {
  StartOptions options;
  bool startsBonus = false;
};
TailChoice ExamineCommandTail(std::string_view commandTail);

void DrawBackground(Console& c, int16_t style);
void DrawCharacterRows(Console& c, int code);
void DrawMenuFrame(Console& c);
void QuitLauncher(Console& c);

struct Catalogue;

// The menu loop's state for the whole run.
struct MenuState {
  int16_t titleColumn = 34;   // the top title's column: 34 and 35 in turn
  int16_t marqueeRow = 18;    // 18, or 17 while the marquee bobs up
  int16_t marqueeColumn = 4;  // where the marquee goes next; wraps from 67 to 3
  int16_t passCount = 0;      // 1, 2, 3 and back to 0
  int16_t listChanged = 0;    // set by the add and remove dialogs: the list is drawn again
  std::string titleText = " MERRYMAKERS ";
  std::string lastKey;  // the key of the last pass, empty when none was waiting
};

// Periods of the time base the menu rests after drawing each pass: about 30 passes a second, one
// marquee sweep of 64 passes in about two seconds. Title music plays on top of it.
inline constexpr uint64_t kMenuPassPause_periods = 19;

// Steps entries 1 to 15 of the table to their next colour (15 wraps to 1) and applies it.
void RotatePalette(Console& c, PaletteTable& palette);
// One pass of the menu loop: colours, marquee, title, jingles, then one look at the keyboard.
void MenuPass(Console& c, MenuState& menu, const StartOptions& options, PaletteTable& palette,
              Catalogue& catalogue);
// The menu loop: passes until the program ends (the Q key, a launched game, a closed window).
[[noreturn]] void RunMenuLoop(Console& c, const StartOptions& options, PaletteTable& palette,
                              Catalogue& catalogue);

}  // namespace merry
