// Runs the program on a console: its normal end, its errors and their report.
#pragma once

#include <functional>
#include <string_view>

#include "console/errors.h"

namespace merry {

struct Console;

// Runs `main` and gives the exit status: that of EndProgram, 0 when the window was closed, 255
// after the report of an unhandled error. A restart request passes through to the platform.
int RunProgram(Console& c, const std::function<void(Console&)>& main);

// Shows the report of an unhandled error and gives its exit status.
int ReportUnhandledError(Console& c, const BasicError& error);

// Shows `line` and then `prompt` on the plain 80x25 text screen in light grey on black and takes
// one key; keys typed in the first half second are thrown away, so that keys typed in the moment
// the screen comes do not hide it at once.
void TellOnTextScreen(Console& c, std::string_view line, std::string_view prompt);
// Shows the line and the prompt as TellOnTextScreen does, and returns at once.
void ShowOnTextScreen(Console& c, std::string_view line, std::string_view prompt);

}  // namespace merry
