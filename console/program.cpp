// The program's run on a console and the report of an unhandled error.
#include "console/program.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal_text.h"

namespace merry {

namespace {

// The pause before a key is taken (about half a second).
constexpr uint64_t kTellPausePeriods = 291;

std::string ReportLine(const BasicError& error) {
  std::string line{ErrorMessage(error.number)};
  if (!error.where.empty()) line += " in " + error.where;
  return line;
}

// Brings the plain 80x25 text screen in light grey on black, whatever the program was drawing
// (the menu is built on a hidden page), so that the report is seen.
void ShowTextScreen(Console& c) {
  c.display.inputCursor = false;
  if (c.display.mode != 0) SelectMode(c, 0, 0, 0);
  SetTextGrid(c, 80, 25);
  SetColour(c, 7, 0);
  if (CurrentPosition(c).column != 1) WriteText(c, "", true);
}

}  // namespace

int RunProgram(Console& c, const std::function<void(Console&)>& main) {
  try {
    main(c);
    EndProgram(c);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const BasicError& error) {
    return ReportUnhandledError(c, error);
  }
}

int ReportUnhandledError(Console& c, const BasicError& error) {
  const std::string line = ReportLine(error);
  // The screen keeps the system's own words; standard error also gets the host's, whose file
  // names and link targets others may have chosen.
  if (!error.detail.empty()) {
    std::fprintf(stderr, "merry20: %s\n", TextForTerminal(error.detail).c_str());
  }
  std::fprintf(stderr, "%s (error %d)\n", line.c_str(), error.number);
  SilenceSpeaker(c);
  try {
    TellOnTextScreen(c, line, "Hit any key to return to system");
  } catch (const ProgramEnd&) {
    // The window was closed instead of a key: the error's status stands.
  }
  return 255;
}

void ShowOnTextScreen(Console& c, std::string_view line, std::string_view prompt) {
  ShowTextScreen(c);
  WriteText(c, line, true);
  WriteText(c, prompt, false);
}

void TellOnTextScreen(Console& c, std::string_view line, std::string_view prompt) {
  ShowOnTextScreen(c, line, prompt);
  PauseForPeriods(c, kTellPausePeriods);
  {
    ConsoleGuard held(c.lock);
    c.keyboard.typeAhead.clear();
  }
  WaitKey(c);
}

}  // namespace merry
