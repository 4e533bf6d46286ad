// The menu loop: the colour cycling, the marquee and the top title, the jingles, and the keys
// that open the dialogs or quit.
#include "catalogue/catalogue.h"
#include "console/console.h"
#include "launcher/launcher.h"

namespace merry {

namespace {

constexpr int kTitleRow = 2;
constexpr int16_t kMarqueeWrapColumn = 67;

void ClearMarqueeBand(Console& c) {
  FillBox(c, 11, 120, 629, 149, 0);
}

// A dialog that changed the catalogue asks for the list to be drawn afresh; the listing opens
// the file itself.
void ListAgainIfChanged(Console& c, MenuState& menu, Catalogue& catalogue) {
  if (menu.listChanged == 0) return;
  CloseCatalogue(catalogue);
  ListCatalogue(c, catalogue);
  menu.listChanged = 0;
}

}  // namespace

void RotatePalette(Console& c, PaletteTable& palette) {
  for (size_t k = 1; k <= 15; ++k) palette[k] = (palette[k] % 15) + 1;
  ApplyPalette(c, palette);
}

void MenuPass(Console& c, MenuState& menu, const StartOptions& options, PaletteTable& palette,
              Catalogue& catalogue) {
  RotatePalette(c, palette);
  ++menu.passCount;
  if (menu.passCount % 2 == 0) {
    ClearMarqueeBand(c);
    if (options.musicOn == 1) PlayMusic(c, "L64N51N50");
    --menu.marqueeRow;
  }
  if (menu.passCount % 3 == 0) {
    ClearMarqueeBand(c);
    if (options.musicOn == 1) PlayMusic(c, "L64N50N51");
    menu.passCount = 0;
    ++menu.marqueeRow;
  }
  if (menu.marqueeColumn == kMarqueeWrapColumn) {
    if (options.musicOn == 1) {
      PlayMusic(c, "l60N70N69N68N67N66N65N64N70N69N68N70N71N72N73N74N70N69N68");
    }
    ClearMarqueeBand(c);
    menu.marqueeColumn = static_cast<int16_t>(menu.marqueeColumn - 64);
  }
  SetTextPosition(c, menu.marqueeRow, menu.marqueeColumn);
  WriteText(c, menu.titleText, false);
  ++menu.marqueeColumn;
  SetTextPosition(c, kTitleRow, menu.titleColumn);
  WriteText(c, menu.titleText, false);
  ++menu.titleColumn;
  if (menu.titleColumn == 36) menu.titleColumn = 34;

  // The pass's pace, cut short by a key so that it is answered at once; the wait also shows
  // what the pass drew.
  PauseForPeriodsOrKey(c, kMenuPassPause_periods);

  // Another launcher or an editor changed the catalogue: the list is drawn afresh.
  if (CatalogueChangedElsewhere(catalogue, PeriodsSinceStart(c))) {
    menu.listChanged = 1;
    ListAgainIfChanged(c, menu, catalogue);
  }

  menu.lastKey = ReadKey(c);
  if (menu.lastKey.empty()) return;
  const std::string key = UpperCaseLetters(menu.lastKey);
  if (key == "A") {
    if (AddGameDialog(c, catalogue)) menu.listChanged = 1;
    ListAgainIfChanged(c, menu, catalogue);
  } else if (key == "T") {
    if (RemoveGameDialog(c, catalogue)) menu.listChanged = 1;
    ListAgainIfChanged(c, menu, catalogue);
  } else if (key == "Q") {
    QuitLauncher(c);
  } else {
    ChooseGameDialog(c, catalogue);
  }
}

void RunMenuLoop(Console& c, const StartOptions& options, PaletteTable& palette,
                 Catalogue& catalogue) {
  RoutineScope scope(c, "RunMenuLoop");
  MenuState menu;
  for (;;) MenuPass(c, menu, options, palette, catalogue);
}

}  // namespace merry
