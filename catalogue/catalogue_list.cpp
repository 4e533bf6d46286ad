// The game list in the menu's work area: entries 1 to 6 down the left column, 7 to 12 down the
// right, each in its own colour.
#include <algorithm>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace merry {

void ListCatalogue(Console& c, Catalogue& catalogue) {
  RoutineScope scope(c, "ListCatalogue");
  ClearWorkArea(c);
  OpenCatalogue(c, catalogue);
  // What is listed, for finding a chosen game again when the file changed meanwhile.
  catalogue.gameCount = CountRecords(CatalogueLength(c, catalogue));
  catalogue.listed.clear();
  int row = 3;
  int column = 3;
  // A file with more records than the menu has places is never written by the launcher; its
  // first twelve are listed and the rest stay in the file untouched.
  const int listed = std::min(catalogue.gameCount, kMaxGames);
  for (int n = 1; n <= listed; ++n) {
    const GameEntry entry = ReadRecord(c, catalogue, n);
    catalogue.listed.push_back(entry);
    row += 2;
    if (row > 16) {
      row = 5;
      column = 42;
    }
    // A name starting with a zero character is no entry; its place stays empty.
    if (entry.name[0] == '\0') continue;
    SetColour(c, n + 1);
    SetTextPosition(c, row, column);
    WriteNumber(c, n, false);
    WriteText(c, ".) ", false);
    WriteText(c, std::string_view(entry.name.data(), kFieldLength), true);
  }
}

}  // namespace merry
