// The menu loop: the colour cycling, the marquee and the top title, the jingles, the pace, the
// keys, the redrawing of the list, and the ends of the program.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "../catalogue/catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

constexpr std::string_view kTitle = " MERRYMAKERS ";

class MenuLoopTest : public CatalogueTest {
 protected:
  MenuLoopTest() {
    for (size_t k = 1; k <= 15; ++k) palette[k] = static_cast<int>(k);
  }
  void Start(const std::string& bytes = "", int16_t musicOn = 0) {
    WriteCatalogue(bytes);
    options.musicOn = musicOn;
    ShowMenu();
  }
  void Pass() { MenuPass(c, menu, options, palette, catalogue); }
  // Passes until the keys typed are used up and a dialog waits for more.
  void RunUntilKeysRunOut() {
    ASSERT_TRUE(CatalogueTest::RunUntilKeysRunOut([&] {
      for (;;) Pass();
    }));
  }
  // The pitches heard, rests left out, once every queued sound has started.
  std::vector<int> PitchesHeard() {
    PauseForPeriods(c, 400);
    std::vector<int> pitches;
    for (const SoundLogEntry& item : c.speaker.log) {
      if (item.pitchHz > 0) pitches.push_back(item.pitchHz);
    }
    return pitches;
  }

  MenuState menu;
  StartOptions options;
  PaletteTable palette{};
};

TEST_F(MenuLoopTest, EachRotationStepsEveryColourButBlackToTheNext) {
  SelectMode(c, 8, 0, 0);
  for (int n = 1; n <= 31; ++n) {
    RotatePalette(c, palette);
    if (n != 1 && n != 14 && n != 15 && n != 31) continue;
    EXPECT_EQ(palette[0], 0);
    EXPECT_EQ(c.display.palette[0], 0);
    for (size_t k = 1; k <= 15; ++k) {
      const int expected = static_cast<int>((k - 1 + static_cast<size_t>(n)) % 15) + 1;
      EXPECT_EQ(palette[k], expected) << "attribute " << k << " after " << n;
      EXPECT_EQ(c.display.palette[k], expected) << "the table is in force";
    }
  }
}

TEST_F(MenuLoopTest, TheMarqueeSweepsRightBobsEverySecondPassOfThreeAndWrapsAtPass64) {
  Start();
  for (int pass = 1; pass <= 200; ++pass) {
    Pass();
    const int cycle = pass % 3;
    const int row = cycle == 2 ? 17 : 18;
    const int column = pass < 64 ? 3 + pass : 3 + (pass - 64) % 64;
    ASSERT_EQ(Text(row, column, 13), kTitle) << "pass " << pass;
    ASSERT_EQ(menu.marqueeColumn, column + 1);
    ASSERT_EQ(menu.marqueeRow, row);
    ASSERT_EQ(menu.passCount, cycle);
    // The band is cleared on the second and third pass of each cycle, before the write.
    if (cycle == 2) {
      ASSERT_EQ(Row(18), "") << "pass " << pass;
    } else if (cycle == 0) {
      ASSERT_EQ(Row(17), "") << "pass " << pass;
    }
    const int titleColumn = pass % 2 == 1 ? 34 : 35;
    ASSERT_EQ(Text(2, titleColumn, 13), kTitle) << "pass " << pass;
    ASSERT_EQ(Text(2, titleColumn == 34 ? 47 : 34, 1), " ") << "nothing of the last title stays";
  }
}

TEST_F(MenuLoopTest, OnTheFirstPassOfACycleTheMarqueeIsWrittenOverTheLastOne) {
  Start();
  for (int pass = 1; pass <= 4; ++pass) Pass();
  // Pass 3 cleared the band and wrote at column 6; pass 4 writes at 7 without a clear.
  EXPECT_EQ(Text(18, 6, 14), " " + std::string(kTitle));
  EXPECT_EQ(InkOf(18, 8), 15);
}

TEST_F(MenuLoopTest, WithoutMusicAPassTakesItsFixedPauseAndPlaysNothing) {
  Start();
  const uint64_t start = c.speaker.clockPeriods;
  for (int pass = 1; pass <= 130; ++pass) Pass();
  EXPECT_EQ(c.speaker.clockPeriods - start, 130 * kMenuPassPause_periods);
  EXPECT_TRUE(c.speaker.log.empty());
}

TEST_F(MenuLoopTest, WithMusicTheSecondAndThirdPassesPlayJinglesAndEveryWrapTheTune) {
  Start("", 1);
  const std::vector<int> cycle = {1175, 1109, 1109, 1175};
  const std::vector<int> tune = {3520, 3323, 3136, 2960, 2794, 2637, 2489, 3520, 3323,
                                 3136, 3520, 3730, 3951, 4186, 4435, 3520, 3323, 3136};
  for (int pass = 1; pass <= 63; ++pass) Pass();
  std::vector<int> expected;
  for (int n = 0; n < 21; ++n) expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(PitchesHeard(), expected);
  Pass();  // pass 64: the wrap, the first pass of a cycle
  expected.insert(expected.end(), tune.begin(), tune.end());
  EXPECT_EQ(PitchesHeard(), expected);
  for (int pass = 65; pass <= 128; ++pass) Pass();
  for (int n = 0; n < 21; ++n) expected.insert(expected.end(), cycle.begin(), cycle.end());
  expected.insert(expected.end(), {1175, 1109});  // pass 65 to 127, then pass 128 wraps
  expected.insert(expected.end(), tune.begin(), tune.end());
  EXPECT_EQ(PitchesHeard(), expected);
}

TEST_F(MenuLoopTest, BothTitlesStartInColour15) {
  Start(NumberedRecords(2));
  SetColour(c, 15);  // as the page selection at the end of start-up leaves it
  Pass();
  Pass();
  EXPECT_EQ(InkOf(2, 36), 15);
  EXPECT_EQ(InkOf(17, 6), 15);
}

struct KeyAndDialog {
  const char* key;
  int row;
  int column;
  const char* text;
};

class MenuKeyTest : public MenuLoopTest, public ::testing::WithParamInterface<KeyAndDialog> {};

TEST_P(MenuKeyTest, AKeyOpensItsDialog) {
  Start(NumberedRecords(2));
  Type(GetParam().key);
  RunUntilKeysRunOut();
  const std::string text = GetParam().text;
  EXPECT_EQ(Text(GetParam().row, GetParam().column, text.size()), text) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeyTest,
    ::testing::Values(KeyAndDialog{"a", 5, 6, "Type In A Game Name"},
                      KeyAndDialog{"A", 5, 6, "Type In A Game Name"},
                      KeyAndDialog{"t", 5, 6, "Type In The Game Number"},
                      KeyAndDialog{"T", 5, 6, "Type In The Game Number"},
                      KeyAndDialog{"x", 22, 6, "What Game Do You Want Play ?"},
                      KeyAndDialog{"1", 22, 6, "What Game Do You Want Play ?"},
                      KeyAndDialog{"<Esc>", 22, 6, "What Game Do You Want Play ?"},
                      KeyAndDialog{"<Enter>", 22, 6, "What Game Do You Want Play ?"},
                      KeyAndDialog{"<Space>", 22, 6, "What Game Do You Want Play ?"},
                      KeyAndDialog{"<Up>", 22, 6, "What Game Do You Want Play ?"},
                      KeyAndDialog{"<F1>", 22, 6, "What Game Do You Want Play ?"}));

TEST_F(MenuLoopTest, QuitsWithQInEitherCase) {
  for (const char* key : {"q", "Q"}) {
    Start(NumberedRecords(1));
    Type(key);
    try {
      for (;;) Pass();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0) << key;
    }
    EXPECT_EQ(c.display.mode, 0) << key;
    CloseCatalogue(catalogue);
  }
}

// The list on the screen only changes when it is drawn again; a record renamed behind the
// launcher's back, with the file's length and time kept, shows whether it was.
class MenuRedrawTest : public MenuLoopTest {
 protected:
  void RenameUnnoticed(int number, const std::string& name) {
    LookAfterLastKey(0.3, [this, number, name] {
      struct stat before {};
      ASSERT_EQ(stat(Here(kCatalogueFileName).c_str(), &before), 0);
      std::string bytes = CatalogueOnDisk();
      bytes.replace(static_cast<size_t>(number - 1) * 60, 60, Record(name, "sneaky"));
      WriteCatalogue(bytes);
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(utimensat(dir.fd(), kCatalogueFileName, times, 0), 0);
    });
  }
  // Passes for a few seconds with no key.
  void PassForSeconds(double seconds) {
    const uint64_t until = c.speaker.clockPeriods + SecondsToPeriods(seconds);
    while (c.speaker.clockPeriods < until) Pass();
  }
};

TEST_F(MenuRedrawTest, ACancelledDialogDrawsNothingAgain) {
  for (const char* keys : {"aDoom<Esc>", "t1<Esc>", "x<Esc>", "x2<Enter>y<Enter><Space>"}) {
    Start(NumberedRecords(1));
    Type(keys);
    RenameUnnoticed(1, "Sneaky");
    Type("<wait:1>");
    PassForSeconds(3);
    EXPECT_EQ(Row(5), " 1 .) Game 1") << keys;
    EXPECT_EQ(menu.listChanged, 0);
    CloseCatalogue(catalogue);
  }
}

TEST_F(MenuRedrawTest, AnAddedGameIsListedByExactlyOneRedrawInItsColour) {
  Start(NumberedRecords(1));
  Type("aDoom<Enter>doom<Enter>y<Enter>");
  Type("<wait:1>");
  RenameUnnoticed(2, "Sneaky");  // after the redraw: it must not show
  Type("<wait:1>");
  PassForSeconds(4);
  EXPECT_EQ(Row(5), " 1 .) Game 1");
  EXPECT_EQ(Row(7), " 2 .) Doom");
  EXPECT_EQ(Row(9), "");
  EXPECT_EQ(menu.listChanged, 0);
  // Both titles now come in the last listed entry's colour, its number plus 1.
  EXPECT_EQ(InkOf(2, 36), 3);
  EXPECT_EQ(InkOf(menu.marqueeRow, menu.marqueeColumn), 3);
}

// Another launcher's or an editor's change shows within about a second, listed as the menu
// lists it: an append in place, and a removal that puts a new file in the catalogue's place.
TEST_F(MenuRedrawTest, AChangeMadeElsewhereIsListedWithinASecond) {
  Start(NumberedRecords(2));
  PassForSeconds(0.5);
  WriteFileBytes(Here("elsewhere"), NumberedRecords(2) + Record("Quake", "quake"));
  std::filesystem::rename(Here("elsewhere"), Here(kCatalogueFileName));
  PassForSeconds(1.2);
  EXPECT_EQ(Row(9), " 3 .) Quake");
  EXPECT_EQ(InkOf(9, 9), 4) << "in the entry's own colour";
  WriteFileBytes(Here(kCatalogueFileName), CatalogueOnDisk() + Record("Doom", "doom"));
  PassForSeconds(1.2);
  EXPECT_EQ(Row(11), " 4 .) Doom");
  // Nothing changes: the list is not drawn again (the file's look costs a stat a second).
  RenameUnnoticed(1, "Sneaky");
  Type("<wait:1>");
  PassForSeconds(3);
  EXPECT_EQ(Row(5), " 1 .) Game 1");
}

TEST_F(MenuRedrawTest, ARemovalOrAnInvalidNumberListsTheCatalogueAgain) {
  for (const char* keys : {"t1<Enter>y<Enter>", "t0<Enter>y<Enter><wait:0.5>k"}) {
    Start(NumberedRecords(2));
    Type(keys);
    Type("<wait:1>");
    PassForSeconds(3);
    const bool removed = std::string(keys).find("t1") == 0;
    EXPECT_EQ(Row(5), removed ? " 1 .) Game 2" : " 1 .) Game 1") << keys;
    EXPECT_EQ(Row(7), removed ? "" : " 2 .) Game 2") << keys;
    EXPECT_EQ(menu.listChanged, 0);
    CloseCatalogue(catalogue);
  }
}

TEST_F(MenuRedrawTest, TheFullBoxEndsInANewListingOfTheSameGames) {
  Start(NumberedRecords(12));
  Type("aDoom<Enter>doom<Enter>y<Enter><wait:0.5>k<wait:1>");
  PassForSeconds(4);
  EXPECT_EQ(Row(5), " 1 .) Game 1" + std::string(27, ' ') + " 7 .) Game 7");
  EXPECT_EQ(Row(15), " 6 .) Game 6" + std::string(27, ' ') + " 12 .) Game 12");
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(12));
}

// Whether this process still holds the catalogue file open.
bool CatalogueHeldOpen() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const auto target = std::filesystem::read_symlink(entry.path(), ignored);
    if (target.filename() == kCatalogueFileName) return true;
  }
  return false;
}

// The launcher finds its catalogue and runs its games in its working folder: these tests run in a
// child working in the test's folder.
class LauncherRunTest : public CatalogueTest {
 protected:
  HeadlessResult RunLauncherWith(std::string_view tail) {
    return RunHeadless(c, h, [tail](Console& con) { RunLauncher(con, tail); });
  }
};

TEST_F(LauncherRunTest, StartUpListsTheCatalogueAndTheMenuRunsUntilQ) {
  InTestFolder([&] {
    WriteCatalogue(NumberedRecords(3));
    LookAfterLastKey(1.0, [&] {
      EXPECT_EQ(Row(9), " 3 .) Game 3");
      EXPECT_EQ(c.display.drawPage, 0);
    });
    Type("<wait:1.5>q");
    const HeadlessResult result = RunLauncherWith("");
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.restartRequested);
    EXPECT_FALSE(CatalogueHeldOpen()) << "the end of the program closes the catalogue";
  });
}

TEST_F(LauncherRunTest, ALaunchedGameRunsAndTheLauncherAsksToStartAgain) {
  InTestFolder([&] {
    WriteCatalogue(Record("Marker", "echo ran >marker"));
    Type("<Space>1<Enter>y<Enter>");
    const HeadlessResult result = RunLauncherWith("S,2");
    EXPECT_TRUE(result.restartRequested);
    EXPECT_EQ(ReadFileBytes(Here("marker")), "ran\n");
  });
}

// Closing the window at any moment of a session ends the program with status 0 and leaves the
// catalogue whole: as it was, with the game added, or with the game removed too.
TEST_F(LauncherRunTest, ClosingTheWindowAtAnyMomentEndsCleanlyWithTheCatalogueWhole) {
  InTestFolder([&] {
    const std::string before = NumberedRecords(2);
    const std::string added = before + Record("Doom", "doom");
    const std::string removed = added.substr(60);
    const std::string session = "aDoom<Enter>doom<Enter>y<Enter><wait:0.5>t1<Enter>y<Enter>";
    const size_t keys = ParseKeyScript(session).size();
    for (size_t k = 0; k <= keys; ++k) {
      for (const double after : {0.0, 0.05}) {
        Console console;
        Headless headless;
        headless.keys = ParseKeyScript(session);
        headless.untilPeriod = SecondsToPeriods(60);
        const uint64_t at =
            (k < keys ? headless.keys[k].atPeriod : SecondsToPeriods(5)) + SecondsToPeriods(after);
        headless.atPeriod.emplace_back(at, [&console](const Frame&) {
          console.quitRequested = true;  // what the window does when it is closed
        });
        WriteCatalogue(before);
        const HeadlessResult result =
            RunHeadless(console, headless, [](Console& con) { RunLauncher(con, ""); });
        EXPECT_EQ(result.status, 0) << "closed at key " << k << " + " << after << " s";
        const std::string now = CatalogueOnDisk();
        EXPECT_TRUE(now == before || now == added || now == removed)
            << "closed at key " << k << " + " << after << " s";
        EXPECT_FALSE(CatalogueHeldOpen());
      }
    }
  });
}

}  // namespace
}  // namespace catalogue_test

namespace catalogue_test {
namespace {

// The README's way to choose a game from the couch: A opens the choose dialog, down steps to the
// number, A takes it and A says yes; Start opens the dialog as A does.
class PadChoiceTest : public LauncherRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PadChoiceTest, AGameIsChosenFromTheMenuWithThePadAlone) {
  InTestFolder([&] {
    WriteCatalogue(Record("One", "touch ran1") + Record("Two", "touch ran2") +
                   Record("Three", "touch ran3"));
    Type(std::string("<wait:1>") + GetParam() + "<pad:down><pad:down><pad:a><pad:a>");
    const HeadlessResult result = RunLauncherWith("");
    EXPECT_TRUE(result.restartRequested);
    EXPECT_TRUE(std::filesystem::exists(Here("ran2")));
    EXPECT_FALSE(std::filesystem::exists(Here("ran1")));
  });
}

INSTANTIATE_TEST_SUITE_P(OpenedBy, PadChoiceTest, ::testing::Values("<pad:a>", "<pad:start>"));

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
