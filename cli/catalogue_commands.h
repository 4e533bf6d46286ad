// The catalogue from the command line: --list, --add, --remove and --add-installed-games, done
// on the catalogue of the folder the launcher works in, without a window, through the same locked
// changes as the dialogs.
#pragma once

#include <optional>

#include "cli/command_line.h"

namespace merry {

// Does the line's catalogue action, if it has one, and gives the status to end with: 0 when
// done; 1 with a message on standard error when it could not be done (the catalogue unchanged);
// 128 + the signal's number when SIGTERM, SIGINT or SIGHUP ended the wait for the catalogue's
// lock, nothing changed. Nothing when the line has no catalogue action.
std::optional<int> RunCatalogueCommand(const CommandLine& line);

}  // namespace merry
