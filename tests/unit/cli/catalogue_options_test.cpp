// The catalogue's options come off the line with their values; only one at a time, and never with
// the menu's command tail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace merry {

namespace {

// A table of argument lists goes through ParseCommandLine, and the catalogue request that comes
// back is compared field by field with the row's expectation, the error text included. A second
// test reads the manual's source from the source tree and walks kFlags, so a launcher flag added
// to the table without its documentation fails here. The last test reads a catalogue option as the
// replay runner would and expects it back as an unknown flag.
struct CatalogueOptionCase {
  std::vector<std::string> arguments;
  CatalogueAction action;
  std::string name;
  std::string commandLine;
  std::string number;
  std::string error;
  // The defaults let a row that expects no chosen games and no dry run stop after the error. A row
  // that sets dryRun has to spell out chosenGames first, if only as {}.
  std::vector<std::string> chosenGames = {};
  bool dryRun = false;
};

TEST(CatalogueOptions, EachIsReadWithItsValuesAndRefusedWhereItMakesNoSense) {
  using A = CatalogueAction;
  // An error does not imply an empty request: "--list --remove 1" reports the clash yet still
  // holds kRemove and the number 1, while an option short of its values leaves kNone. So error,
  // not action, tells whether the line was accepted.
  const std::vector<CatalogueOptionCase> cases = {
      {{"--list"}, A::kList, "", "", "", ""},
      {{"-C", "g", "--add", "Café Ü", "sh café.sh"}, A::kAdd, "Café Ü", "sh café.sh", "", ""},
      {{"--add", "--list", "-C"}, A::kAdd, "--list", "-C", "", ""},  // values, whatever they look
                                                                     // like
      {{"--add", "", ""}, A::kAdd, "", "", "", ""},
      {{"--remove", "3", "--user-folder"}, A::kRemove, "", "", "3", ""},
      {{"--add-installed-games"}, A::kAddInstalledGames, "", "", "", ""},
      {{"--add", "x"}, A::kNone, "", "", "", "--add needs a name and a command line"},
      {{"--remove"}, A::kNone, "", "", "", "--remove needs a game number"},
      {{"--list", "--remove", "1"},
       A::kRemove,
       "",
       "",
       "1",
       "only one of --list, --add, --remove, --add-installed-games and --list-installed-games at "
       "a time"},
      {{"--list", "S,3"},
       A::kList,
       "",
       "",
       "",
       "the catalogue's options take no words of the command tail: S,3"},
      {{"--", "--list"}, A::kNone, "", "", "", ""},
      // The import's words are the games chosen; --dry-run and --list-installed-games change
      // nothing.
      {{"--add-installed-games", "LTris", "org.chocolate_doom.Doom.desktop"},
       A::kAddInstalledGames,
       "",
       "",
       "",
       "",
       {"LTris", "org.chocolate_doom.Doom.desktop"}},
      {{"--dry-run", "-C", "g", "--add-installed-games"},
       A::kAddInstalledGames,
       "",
       "",
       "",
       "",
       {},
       true},
      {{"--list-installed-games", "pingus"},
       A::kAddInstalledGames,
       "",
       "",
       "",
       "",
       {"pingus"},
       true},
      {{"--add-installed-games", "--", "--odd name"},
       A::kAddInstalledGames,
       "",
       "",
       "",
       "",
       {"--odd name"}},
      {{"--dry-run", "--list"},
       A::kList,
       "",
       "",
       "",
       "--dry-run goes with --add-installed-games only"},
      {{"--dry-run"}, A::kNone, "", "", "", "--dry-run goes with --add-installed-games only"},
      {{"--list-installed-games", "--add-installed-games"},
       A::kAddInstalledGames,
       "",
       "",
       "",
       "only one of --list, --add, --remove, --add-installed-games and --list-installed-games at "
       "a time",
       {},
       true},
  };
  for (const CatalogueOptionCase& k : cases) {
    const CommandLine line = ParseCommandLine(k.arguments);
    const std::string name = JoinCommandTail(k.arguments);
    EXPECT_EQ(line.catalogue.action, k.action) << name;
    EXPECT_EQ(line.catalogue.name, k.name) << name;
    EXPECT_EQ(line.catalogue.commandLine, k.commandLine) << name;
    EXPECT_EQ(line.catalogue.number, k.number) << name;
    EXPECT_EQ(line.error, k.error) << name;
    EXPECT_EQ(line.catalogue.chosenGames, k.chosenGames) << name;
    // --list-installed-games has no action of its own: it is expected as kAddInstalledGames with
    // dryRun set, just like --dry-run with --add-installed-games.
    EXPECT_EQ(line.catalogue.dryRun, k.dryRun) << name;
    // An implication written as an "or": for the import the words must have moved to chosenGames
    // and left the tail empty. Other actions pass by the first half, as "--list S,3" does.
    EXPECT_TRUE(line.catalogue.action != A::kAddInstalledGames || line.tailWords.empty()) << name;
  }
}

// Every flag of the launcher's table is in --help and in the manual page.
TEST(CatalogueOptions, TheHelpAndTheManualNameEveryFlag) {
  // Three steps up from tests/unit/cli reach the folder that holds dist. __FILE__ is the path the
  // compiler was given, so the source tree must still be there when the test runs.
  const std::filesystem::path manual =
      std::filesystem::path(__FILE__).parent_path() / "../../../dist/merry20.6";
  std::ifstream file(manual);
  ASSERT_TRUE(file) << manual;
  const std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::string help = kUsageText;
  for (const FlagSpec& flag : kFlags) {
    // The launcher and the replay runner share kFlags; the runner's flags are not looked for in
    // the launcher's documentation.
    if (flag.program != FlagProgram::kLauncher) continue;
    const std::string spelling(flag.spelling);
    const auto roff = [](std::string_view text) {  // roff writes each '-' as \-
      std::string out;
      for (const char ch : text) out += ch == '-' ? std::string("\\-") : std::string(1, ch);
      return out;
    };
    // The page is searched in its source form, where --list stands as \-\-list.
    const std::string inManual = roff(spelling);
    const std::string shortInManual = roff(flag.shortSpelling);
    // The blank or line end after the spelling keeps one flag from passing on the strength of a
    // longer one: "--list" is also the start of "--list-installed-games".
    EXPECT_TRUE(help.find(" " + spelling + " ") != std::string::npos ||
                help.find(" " + spelling + "\n") != std::string::npos)
        << spelling;
    // A paragraph of its own: a line of bold type (.B, .BI, .BR) that starts with it.
    bool described = false;
    std::istringstream lines(page);
    for (std::string l; std::getline(lines, l);) {
      const size_t blank = l.find(' ');
      // The blank ends the macro's name, at index 2 for .B and 3 for .BI or .BR. Longer names and
      // lines without an argument are skipped.
      if (!l.starts_with(".B") || blank == std::string::npos || blank > 3) continue;
      const std::string rest = l.substr(blank + 1);
      // One matching line is enough, so a match is kept over the lines that follow. The line may
      // start with the long spelling, or with the short one if the long one comes later in it.
      described = described || rest == inManual || rest.starts_with(inManual + " ") ||
                  (!shortInManual.empty() && rest.starts_with(shortInManual + " ") &&
                   rest.find(inManual) != std::string::npos);
    }
    EXPECT_TRUE(described) << spelling;
  }
}

TEST(CatalogueOptions, AreNoOptionsOfTheReplayRunner) {
  EXPECT_EQ(ReadArguments({"--list"}, FlagProgram::kReplay).unknownFlags,
            std::vector<std::string>{"--list"});
}

}  // namespace

}  // namespace merry
