// Start-up: the display, the options of the command tail, the menu built on the hidden page and
// shown in one step.
#include "bonus/bonus_game.h"
#include "catalogue/catalogue.h"
#include "console/console.h"
#include "launcher/launcher.h"

namespace merry {

void RunLauncher(Console& c, std::string_view commandTail) {
  RoutineScope scope(c, "RunLauncher");
  ClearScreen(c);
  SelectMode(c, 8, 1, 0);
  SetTextGrid(c, 80, 25);
  PaletteTable palette{};
  for (int k = 1; k <= 15; ++k) palette[static_cast<size_t>(k)] = k;
  const TailChoice choice = ExamineCommandTail(commandTail);
  if (choice.startsBonus) RunBonusGame(c);
  DrawBackground(c, choice.options.backgroundStyle);
  DrawMenuFrame(c);
  // The catalogue file stays open while the menu runs; it closes when the program ends.
  Catalogue catalogue;
  ListCatalogue(c, catalogue);
  CopyPage(c, 1, 0);
  SelectMode(c, 8, 0, 0);
  RunMenuLoop(c, choice.options, palette, catalogue);
}

}  // namespace merry
