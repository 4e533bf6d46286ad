// The installed games found among the desktop's application entries, and what adding each to the
// catalogue does.
#include "desktop/desktop_entries.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace merry {

namespace fs = std::filesystem;

namespace {

// --- Key files ---

TEST(DesktopEntriesKeyFile, TakesTheKeysOfTheDesktopEntryGroupOnly) {
  // The text mixes what a reader has to tolerate: a carriage return after the group header, spaces
  // around the key and its value, blank and indented comment lines. The second Exec and Other
  // belong to a later group, so Exec stays "ltris" and Other is missing from the result.
  const auto entry = ReadDesktopEntry(
      "# a comment\n"
      "\n"
      "[Desktop Entry]\r\n"
      "Name[de]=Spiel\n"
      "  Name = LTris  \n"
      "Name=Second\n"
      "Exec=ltris\n"
      "   # an indented comment\n"
      "[Desktop Action Window]\n"
      "Exec=ltris --window\n"
      "Other=x\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->keys.at("Name"), "LTris");  // the first of a repeated key
  // A localized key is kept under its full spelling, brackets included. It stands before Name in
  // the text, yet "Spiel" is not taken for the plain name.
  EXPECT_EQ(entry->keys.at("Name[de]"), "Spiel");
  EXPECT_EQ(entry->keys.at("Exec"), "ltris");
  EXPECT_FALSE(entry->keys.contains("Other"));
}

TEST(DesktopEntriesKeyFile, RefusesWhatIsNoKeyFile) {
  // Each text breaks one rule: a key before any group, a line without '=', a repeated group, an
  // unclosed header, a space inside a key, an empty key, an unclosed locale bracket, no Desktop
  // Entry group, and no text at all. A repeated group refuses the whole file, whereas a repeated
  // key only loses to the first one.
  const char* const texts[] = {
      "Name=before any group\n[Desktop Entry]\nName=x\n",
      "[Desktop Entry]\nthis line is nothing\n",
      "[Desktop Entry]\nName=x\n[Desktop Entry]\nName=y\n",
      "[Desktop Entry\nName=x\n",
      "[Desktop Entry]\nName x=y\n",
      "[Desktop Entry]\n=value\n",
      "[Desktop Entry]\nName[de=x\n",
      "[Other Group]\nName=x\n",
      "",
  };
  for (const char* text : texts) EXPECT_FALSE(ReadDesktopEntry(text)) << text;
}

TEST(DesktopEntriesKeyFile, UndoesTheEscapesOfStringValues) {
  EXPECT_EQ(UnescapeValue(R"(\sa\tb\nc\rd\\e)"), " a\tb\nc\rd\\e");
  // Pairs that are no string escapes keep their backslash, so a later step such as Exec quoting
  // still sees \$ as it was written. A lone backslash at the end stays too.
  EXPECT_EQ(UnescapeValue(R"(cost \$5 \;)"), R"(cost \$5 \;)");
  EXPECT_EQ(UnescapeValue(R"(end\)"), R"(end\)");
  // The value is gone through once: the two backslashes become one, and that one is not read again
  // together with the '$' after it.
  EXPECT_EQ(UnescapeValue(R"(\\$HOME)"), R"(\$HOME)");
}

TEST(DesktopEntriesKeyFile, SplitsAtSemicolonsThatAreNotEscaped) {
  // The closing semicolon ends the last item and starts no empty one, so the list gives the same
  // two items as it would without it.
  EXPECT_EQ(ListItems("Game;ArcadeGame;"), (std::vector<std::string>{"Game", "ArcadeGame"}));
  EXPECT_EQ(ListItems("Game"), (std::vector<std::string>{"Game"}));
  // The value goes in with its escapes still there, because splitting has to tell \; from a plain
  // semicolon. a\;b;c\sd is cut only at the second semicolon; then \; becomes ';' and \s a space,
  // which leaves "a;b" and "c d".
  EXPECT_EQ(ListItems(R"(a\;b;c\sd)"), (std::vector<std::string>{"a;b", "c d"}));
  EXPECT_EQ(ListItems(""), (std::vector<std::string>{}));
}

// --- Exec lines ---

struct ExecCase {
  const char* exec;  // the value after its string escapes are undone
  // The same arguments written for a shell, with single quotes only around those the shell would
  // otherwise change or split.
  const char* commandLine;
};

// An argument that is only a field code vanishes, while one that contains a code keeps its rest:
// --file=%f becomes --file=. %% gives one percent sign, and the unknown %z stays. A single quote
// inside an argument is written '\'', which closes the quotes, adds an escaped quote and opens
// them again. "FOO=bar" as the first word needs its quotes, since the shell would read it bare as
// an assignment; after env the same form is an ordinary argument.
const ExecCase kExecCases[] = {
    {"ltris", "ltris"},
    {"/usr/games/lbreakout2 %U", "/usr/games/lbreakout2"},
    {"game %f %F %u %U %i %c %k %d %D %n %N %v %m", "game"},
    {"game --file=%f --x", "game --file= --x"},
    {"game 100%% \"50%%\"", "game 100% 50%"},
    {"game %z", "game %z"},
    {"\"/opt/My Games/run\" -level 3", "'/opt/My Games/run' -level 3"},
    {R"(game "a \"quoted\" \$word \`x\` back\\slash")",
     R"(game 'a "quoted" $word `x` back\slash')"},
    {"sh -c 'cd /opt/game && ./start'", "sh -c 'cd /opt/game && ./start'"},
    {"game \"it's\"", R"(game 'it'\''s')"},
    {"game \"\" x", "game '' x"},
    {"env SDL_VIDEODRIVER=x11 game", "env SDL_VIDEODRIVER=x11 game"},
    {"\"FOO=bar\" x", "'FOO=bar' x"},
    {"game \"*\" \"~\" \"#x\" \"a;b\" \"<in>\"", "game '*' '~' '#x' 'a;b' '<in>'"},
    {"  game\t  -x  ", "game -x"},
    {"spiel-für-zwei", "spiel-für-zwei"},
    {"game a\\ b", "game 'a b'"},
};

TEST(DesktopEntriesExec, RemoveTheFieldCodesAndKeepTheArgumentsForTheShell) {
  for (const ExecCase& c : kExecCases) {
    // Splitting and quoting are tested as a pair: the Exec value is first taken apart into plain
    // arguments, then joined again for the shell. The assertion comes first because the result is
    // empty when the quoting cannot be read.
    const auto arguments = ExecArguments(c.exec);
    ASSERT_TRUE(arguments) << c.exec;
    EXPECT_EQ(ShellCommandLine(*arguments), c.commandLine) << c.exec;
  }
}

TEST(DesktopEntriesExec, RefuseQuotingThatNeverCloses) {
  EXPECT_FALSE(ExecArguments("game \"open"));
  EXPECT_FALSE(ExecArguments("game 'open"));
  // The backslash escapes the last quote, so that quote is part of the argument and closes
  // nothing.
  EXPECT_FALSE(ExecArguments(R"(game "open\")"));
}

TEST(DesktopEntriesExec, TheShellsOwnWordsAreNoPrograms) {
  // The second value is the expected answer. A word has to match whole and in its exact case:
  // "Eval", "evaluate", "/usr/bin/eval" and "eval " with a space after it are all ordinary program
  // names here.
  const std::pair<const char*, bool> cases[] = {
      // The shell would run the rest as shell code, or change itself.
      {"eval", true},
      {".", true},
      {"source", true},
      {"exec", true},
      {"command", true},
      {"set", true},
      {"export", true},
      {"alias", true},
      {"trap", true},
      {"cd", true},
      {"unset", true},
      {"readonly", true},
      {"builtin", true},
      {"declare", true},
      {"local", true},
      {":", true},
      {"exit", true},
      {"read", true},
      {"umask", true},
      {"ulimit", true},
      // Reserved words.
      {"if", true},
      {"then", true},
      {"for", true},
      {"while", true},
      {"until", true},
      {"case", true},
      {"do", true},
      {"done", true},
      {"{", true},
      {"}", true},
      {"!", true},
      {"[[", true},
      {"function", true},
      {"select", true},
      {"coproc", true},
      // Programs, also those a shell builds in: they do the same run directly.
      {"ltris", false},
      {"true", false},
      {"echo", false},
      {"printf", false},
      {"test", false},
      {"[", false},
      {"kill", false},
      {"env", false},
      {"sh", false},
      {"evaluate", false},
      {"/usr/bin/eval", false},
      {"Eval", false},
      {"", false},
      {"eval ", false},
  };
  for (const auto& [word, own] : cases) EXPECT_EQ(IsShellOwnWord(word), own) << word;
}

// What /bin/sh makes of the command line: each argument it passes, one a line in brackets.
std::string ShellArguments(std::vector<std::string> arguments) {
  // printf repeats its format until the arguments run out, so each one gets its own brackets and
  // line. The format is quoted like the other arguments, and printf itself turns \n into a line
  // end. The vector is a copy, so the caller's list stays as it was.
  arguments.insert(arguments.begin(), {"printf", "[%s]\\n"});
  FILE* shell = popen(ShellCommandLine(arguments).c_str(), "r");  // runs /bin/sh -c
  std::string out;
  // Without a shell the result is empty, which fails the caller's comparison instead of reading
  // from a null stream.
  if (shell == nullptr) return out;
  char buffer[256];
  // The bytes are appended by count, not as a C string, until a read returns nothing.
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, shell)) > 0;) out.append(buffer, got);
  pclose(shell);
  return out;
}

TEST(DesktopEntriesExec, TheShellPassesExactlyTheArguments) {
  // Nearly all of these would reach the program changed, split or not at all if they were left
  // bare: variables, command substitution, patterns, comments, an empty argument, a line break.
  // The brackets make the empty one visible as [] and show that "a\nb" arrives as one argument
  // over two lines.
  const std::vector<std::string> arguments = {
      "plain",      "two words", "it's",  "$HOME", "`id`", "*",   "~",
      "a\\b",       "",          "x=y",   "#hash", "100%", "ünï", "tab\there",
      "semi;colon", "\"dq\"",    "!bang", "{a,b}", "-",    "a\nb"};
  std::string expected;
  for (const std::string& argument : arguments) expected += "[" + argument + "]\n";
  EXPECT_EQ(ShellArguments(arguments), expected);
}

// --- Folders ---

TEST(DesktopEntriesFolders, FollowTheDataFoldersInTheirOrder) {
  using Folders = std::vector<fs::path>;
  // With no data folder of the user given, the one below the home folder is used; with no list of
  // system folders, the two standard ones. The user's folder comes first, which matters because
  // the search lets the first folder win.
  EXPECT_EQ(ApplicationFolders("", "/home/u", ""),
            (Folders{"/home/u/.local/share/applications", "/usr/local/share/applications",
                     "/usr/share/applications"}));
  // A data folder that is given replaces the one below the home folder, and the slash at the end
  // of "/b/" does not double.
  EXPECT_EQ(ApplicationFolders("/data", "/home/u", "/a:/b/"),
            (Folders{"/data/applications", "/a/applications", "/b/applications"}));
  // Relative paths and the empty item between the two colons are dropped. As the home folder is
  // empty too, no user folder remains and the list starts with /a.
  EXPECT_EQ(ApplicationFolders("relative", "", "/a::relative:/b"),
            (Folders{"/a/applications", "/b/applications"}));
  EXPECT_EQ(ApplicationFolders("", "", "/x"), (Folders{"/x/applications"}));
}

// --- Finding the games in a small desktop ---

class DesktopEntriesGames : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a buffer it may write to, not
    // a literal. root_ is set only after it succeeded, so TearDown never gets the unfilled
    // pattern.
    std::string pattern = (fs::temp_directory_path() / "merry-desktop.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes an entry file below the folder `base`/applications.
  void Entry(const std::string& base, const std::string& relative, const std::string& text) {
    // `relative` may name subfolders, which are made first, because opening a file for writing
    // does not create them.
    const fs::path path = root_ / base / "applications" / relative;
    fs::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given, and the unnamed stream closes at the end of the
    // statement, so the entry is complete on disk before a test searches for it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Game(const std::string& name, const std::string& exec,
                          const std::string& more = "") {
    // `more` follows the other keys in the same group. It can add keys but not replace Name or
    // Exec, since the first of a repeated key counts.
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
           "\nCategories=Game;ArcadeGame;\n" + more;
  }
  std::vector<InstalledGame> Found() {
    // The order of the two folders is the precedence: an entry in home hides one with the same ID
    // in system.
    return FindInstalledGames({root_ / "home/applications", root_ / "system/applications"}).games;
  }

  // The temporary folder of one test, holding a home and a system side; both appear only once an
  // entry is written into them.
  fs::path root_;
};

TEST_F(DesktopEntriesGames, FindsTheShownGamesInNameOrder) {
  Entry("system", "zeta.desktop", Game("Plain Game", "plaingame %U"));
  Entry("system", "alpha.desktop", Game("quiet game", "quiet"));
  Entry("system", "hidden.desktop", Game("Hidden", "hidden", "Hidden=true\n"));
  Entry("system", "nodisplay.desktop", Game("NoDisplay", "nodisplay", "NoDisplay=true\n"));
  // OnlyShowIn does not hide a game: it is listed whatever desktop it names, unlike the entries
  // with Hidden or NoDisplay above.
  Entry("system", "shown.desktop", Game("Shown Anywhere", "shown", "OnlyShowIn=KDE;\n"));
  Entry("system", "office.desktop",
        "[Desktop Entry]\nType=Application\nName=Office\nExec=office\nCategories=Office;\n");
  // Categories are compared as whole items, so neither "Games" nor "GameX" counts as "Game".
  Entry("system", "similar.desktop",
        "[Desktop Entry]\nType=Application\nName=Similar\nExec=s\nCategories=Games;GameX;\n");
  Entry("system", "link.desktop",
        "[Desktop Entry]\nType=Link\nName=Link\nURL=http://x\nCategories=Game;\n");
  // One unreadable line is enough to drop the entry, even though the keys before it would make a
  // complete game.
  Entry("system", "broken.desktop",
        "[Desktop Entry]\nType=Application\nName=Broken\nExec=b\n"
        "Categories=Game;\nthis line is nothing\n");
  Entry("system", "notes.txt", Game("Not An Entry", "notes"));
  // TryExec names a program that has to exist. This one does not, so the entry is left out without
  // a fault; the next names sh, which is found, and stays.
  Entry("system", "gone.desktop", Game("Gone", "gone", "TryExec=/nonexistent/gone\n"));
  Entry("system", "there.desktop", Game("There", "there", "TryExec=sh\n"));
  Entry("system", "tetrinet.desktop",
        "[Desktop Entry]\nName[de]=Tetris im Netz\nName=Tetrinet\nType=Application\n"
        "Exec=tetrinet\nCategories=Game;\n");
  // Entries in subfolders are found at any depth shown here, and the slashes of their path become
  // dashes in the ID: vendor/sub/deep.desktop is vendor-sub-deep.desktop.
  Entry("system", "kde/kgame.desktop", Game("K Game", "kgame"));
  Entry("system", "vendor/sub/deep.desktop", Game("Deep Game", "deep"));

  std::vector<std::string> seen;
  for (const InstalledGame& g : Found()) {
    EXPECT_EQ(g.fault, EntryFault::kNone) << g.name;
    seen.push_back(g.name + " | " + g.commandLine + " | " + g.desktopFileId);
  }
  // The order follows the names and ignores case, so "quiet game" stands between "Plain Game" and
  // "Shown Anywhere"; file names and IDs play no part in it.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Deep Game | deep | vendor-sub-deep.desktop",
                      "K Game | kgame | kde-kgame.desktop",
                      "Plain Game | plaingame | zeta.desktop",
                      "quiet game | quiet | alpha.desktop",
                      "Shown Anywhere | shown | shown.desktop",
                      "Tetrinet | tetrinet | tetrinet.desktop",
                      "There | there | there.desktop",
                  }));
}

TEST_F(DesktopEntriesGames, TheFirstFolderWinsForTheSameId) {
  Entry("system", "shadowed.desktop", Game("System Version", "system"));
  Entry("home", "shadowed.desktop", Game("User Version", "user"));
  Entry("system", "masked.desktop", Game("Masked", "masked"));
  // A hidden entry still claims its ID. It is no game itself, and it also keeps the system entry
  // of the same ID from being listed.
  Entry("home", "masked.desktop", "[Desktop Entry]\nType=Application\nName=Masked\nHidden=true\n");
  // The two files have different paths but one ID, kde-flat.desktop, because the slash of the
  // second becomes a dash. They therefore compete, and the one in home wins.
  Entry("system", "kde-flat.desktop", Game("Flat In System", "flat"));
  Entry("home", "kde/flat.desktop", Game("Nested In Home", "nested"));
  Entry("system", "only.desktop", Game("Only In System", "only"));
  // The user's own file decides even when it is no entry: the game it replaces stays away.
  Entry("system", "override.desktop", Game("Overridden", "overridden"));
  Entry("home", "override.desktop", "[Desktop Entry]\nName=Overridden\nnot a key line\n");

  const std::vector<InstalledGame> games = Found();
  // This has to stop the test on a wrong count, because the lines below index the list directly.
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].name, "Nested In Home");
  EXPECT_EQ(games[0].desktopFileId, "kde-flat.desktop");
  // The source path keeps the real subfolder, which the flattened ID alone could not give back.
  EXPECT_EQ(games[0].sourcePath, root_ / "home/applications/kde/flat.desktop");
  EXPECT_EQ(games[1].name, "Only In System");
  EXPECT_EQ(games[2].name, "User Version");
  EXPECT_EQ(games[2].commandLine, "user");
}

TEST_F(DesktopEntriesGames, GamesThatCannotBeAddedAreFoundWithTheirFault) {
  // The byte fc is "ü" in Latin-1 but not valid UTF-8. The game is still found and carries a
  // fault, so that its being skipped can be reported.
  Entry("system", "latin1.desktop", Game("Spiel f\xfcr Zwei", "spiel"));
  Entry("system", "terminal.desktop", Game("Rogue", "rogue", "Terminal=true\n"));
  Entry("system", "noexec.desktop",
        "[Desktop Entry]\nType=Application\nName=No Exec\nCategories=Game;\n");
  // The command consists of a field code alone. Once that is removed no argument is left, which
  // counts the same as having no Exec key.
  Entry("system", "onlycodes.desktop", Game("Only Codes", "%U"));
  Entry("system", "open.desktop", Game("Open Quote", "game \"open"));
  Entry("system", "noname.desktop", Game("", "game"));
  Entry("system", "path.desktop", Game("In Its Folder", "./start", "Path=/opt/my game\n"));

  std::vector<std::pair<std::string, EntryFault>> seen;
  for (const InstalledGame& g : Found()) seen.emplace_back(g.desktopFileId, g.fault);
  // The list is in the order of the names, not of the IDs shown: the empty name comes first and
  // "Spiel" last.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, EntryFault>>{
                      {"noname.desktop", EntryFault::kNoName},
                      {"path.desktop", EntryFault::kNone},
                      {"noexec.desktop", EntryFault::kNoCommand},
                      {"onlycodes.desktop", EntryFault::kNoCommand},
                      {"open.desktop", EntryFault::kCommandUnreadable},
                      {"terminal.desktop", EntryFault::kRunsInTerminal},
                      {"latin1.desktop", EntryFault::kNameNotUtf8},
                  }));
  for (const InstalledGame& g : Found()) {
    if (g.desktopFileId == "path.desktop") {
      // Path becomes a cd in front of the command, quoted for its space. With && the program
      // starts only if the folder could be entered.
      EXPECT_EQ(g.commandLine, "cd '/opt/my game' && ./start");
    }
  }
}

TEST_F(DesktopEntriesGames, AProgramThatIsAWordOfTheShellIsRefused) {
  // The word is judged after the Exec line is taken apart: "%U source x" loses its field code and
  // begins with source, and the quotes around "eval" do not disguise it. With a Path, the entry's
  // own program is judged and not the cd placed before it, so "In A Folder" is refused for its
  // eval.
  Entry("system", "eval.desktop", Game("Eval", "eval \"touch x\""));
  Entry("system", "dot.desktop", Game("Dot", ". /tmp/evil.sh"));
  Entry("system", "exec.desktop", Game("Exec", "exec ltris"));
  Entry("system", "trap.desktop", Game("Trap", "trap 'touch x' EXIT"));
  Entry("system", "if.desktop", Game("If", "if true"));
  Entry("system", "folder.desktop", Game("In A Folder", "eval x", "Path=/opt/game\n"));
  Entry("system", "field.desktop", Game("Field Code First", "%U source x"));
  Entry("system", "quoted.desktop", Game("Quoted", "\"eval\" x"));
  Entry("system", "env.desktop", Game("Env", "env eval x"));
  Entry("system", "true.desktop", Game("True", "true"));

  std::vector<std::pair<std::string, EntryFault>> seen;
  for (const InstalledGame& g : Found()) seen.emplace_back(g.name, g.fault);
  // A program run through env is looked for as a program: no shell reads the rest.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, EntryFault>>{
                      {"Dot", EntryFault::kProgramIsShellOwn},
                      {"Env", EntryFault::kNone},
                      {"Eval", EntryFault::kProgramIsShellOwn},
                      {"Exec", EntryFault::kProgramIsShellOwn},
                      {"Field Code First", EntryFault::kProgramIsShellOwn},
                      {"If", EntryFault::kProgramIsShellOwn},
                      {"In A Folder", EntryFault::kProgramIsShellOwn},
                      {"Quoted", EntryFault::kProgramIsShellOwn},
                      {"Trap", EntryFault::kProgramIsShellOwn},
                      {"True", EntryFault::kNone},
                  }));
}

TEST_F(DesktopEntriesGames, TheLaunchersOwnEntryIsNoGameOfIt) {
  const std::string own =
      "[Desktop Entry]\nType=Application\nName=Merrymakers\nExec=merry20 --user-folder\n"
      "Categories=Game;\n";
  Entry("system", "merry20.desktop", own);
  // This one is recognised by its ID alone, as its command names another program. "My Copy" below
  // is recognised by its program instead, whatever folder and arguments go with it.
  Entry("system", "example.merrymakers.merry20.desktop", Game("Published", "launcher-x"));
  Entry("home", "copy.desktop", Game("My Copy", "/usr/games/merry20 BONUS"));
  // The program name has to match whole, so merry20-helper is another program. Nor is the command
  // looked through: for the entry after this one the program is env.
  Entry("home", "helper.desktop", Game("Helper", "merry20-helper"));
  Entry("home", "through.desktop", Game("Through Env", "env merry20"));

  std::vector<std::string> lines;
  // Each game is decided against an empty catalogue, so none is skipped because of another.
  for (const InstalledGame& g : Found()) lines.push_back(DecideInstalledGame(g, {}).line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "added: Helper",
                       "skipped: Merrymakers (the launcher itself)",
                       "skipped: My Copy (the launcher itself)",
                       "skipped: Published (the launcher itself)",
                       "added: Through Env",
                   }));
}

TEST_F(DesktopEntriesGames, MissingFoldersAndFolderLinksBackUpAreNoTrouble) {
  // Neither folder exists yet, as SetUp makes only the root. That gives an empty list and no
  // error.
  EXPECT_TRUE(Found().empty());
  Entry("system", "a.desktop", Game("A", "a"));
  fs::create_directory_symlink(root_ / "system/applications", root_ / "system/applications/loop");
  const std::vector<InstalledGame> games = Found();
  ASSERT_EQ(games.size(), 1u);  // the folder link back up is looked through once
  EXPECT_EQ(games[0].desktopFileId, "a.desktop");
}

// --- The decision for each game ---

GameEntry Record(const std::string& name, const std::string& path) {
  GameEntry entry;
  StoreField(entry.name, name);
  StoreField(entry.commandLine, path);
  return entry;
}

InstalledGame Candidate(const std::string& name, const std::string& command,
                        EntryFault fault = EntryFault::kNone) {
  // The ID is the same for every candidate; it is what a report line shows when the name is
  // missing or not UTF-8.
  return {name, command, "game.desktop", "/usr/share/applications/game.desktop", fault};
}

// Repeats a whole string because the characters used here take several bytes in UTF-8, which the
// count-and-char constructor of std::string cannot repeat.
std::string Times(int count, const std::string& text) {
  std::string out;
  for (int n = 0; n < count; ++n) out += text;
  return out;
}

struct DecisionCase {
  InstalledGame game;
  AddOutcome outcome;
  // Null where only the outcome matters; the text of an added game is still checked in the loop.
  const char* line;
};

TEST(DesktopEntriesDecision, AddsWhatFitsAndSaysWhyTheRestIsSkipped) {
  const std::vector<GameEntry> catalogue = {Record("LTris", "ltris"), Record("Doom", "doom -x")};
  // Thirty characters just fill a field, so one more is the smallest text that is too long.
  const std::string thirty(30, 'n');
  const DecisionCase cases[] = {
      {Candidate("Galaga", "xgalaga"), AddOutcome::kAdd, "added: Galaga"},
      {Candidate(thirty, thirty), AddOutcome::kAdd, nullptr},
      {Candidate(thirty + "n", "x"), AddOutcome::kNameTooLong, nullptr},
      {Candidate("Long", thirty + "x"), AddOutcome::kCommandTooLong,
       "skipped: Long (command too long)"},
      // Characters of the PC character set count one each, whatever their length in UTF-8.
      {Candidate(Times(30, "\u00e9"), Times(30, "\u2591")), AddOutcome::kAdd, nullptr},
      {Candidate(Times(31, "\u00e9"), "x"), AddOutcome::kNameTooLong, nullptr},
      {Candidate("x", Times(31, "\u2591")), AddOutcome::kCommandTooLong, nullptr},
      // Letters of a script the PC character set lacks have no plain fold.
      {Candidate("\u0422\u0435\u0442\u0440\u0438\u0441", "tetris"), AddOutcome::kNameNotStorable,
       "skipped: \u0422\u0435\u0442\u0440\u0438\u0441 (name has characters the catalogue cannot "
       "hold)"},
      {Candidate("Tab\there", "tab"), AddOutcome::kNameNotStorable,
       "skipped: Tab\\x09here (name has characters the catalogue cannot hold)"},
      {Candidate("Esc\x1b[31m", "esc"), AddOutcome::kNameNotStorable,
       "skipped: Esc\\x1b[31m (name has characters the catalogue cannot hold)"},
      {Candidate("Euro", "game \u20ac"), AddOutcome::kCommandNotStorable,
       "skipped: Euro (command has characters the catalogue cannot hold)"},
      {Candidate("LTris", "ltris --other"), AddOutcome::kAlreadyThere,
       "skipped: LTris (already there)"},
      {Candidate("LTris ", "ltris2"), AddOutcome::kAlreadyThere, nullptr},
      {Candidate("Tetris Clone", "ltris"), AddOutcome::kAlreadyThere, nullptr},
      {Candidate("ltris", "ltris3"), AddOutcome::kAdd, nullptr},
      {Candidate("Spiel f\xfcr", "x", EntryFault::kNameNotUtf8), AddOutcome::kNameNotUtf8,
       "skipped: game.desktop (name is not UTF-8 text)"},
      {Candidate("", "x", EntryFault::kNoName), AddOutcome::kNoName,
       "skipped: game.desktop (no name)"},
      {Candidate("NoExec", "", EntryFault::kNoCommand), AddOutcome::kNoCommand,
       "skipped: NoExec (no command line)"},
      {Candidate("Bad", "", EntryFault::kCommandUnreadable), AddOutcome::kCommandUnreadable,
       "skipped: Bad (command line cannot be read)"},
      {Candidate("Rogue", "rogue", EntryFault::kRunsInTerminal), AddOutcome::kRunsInTerminal,
       "skipped: Rogue (runs in a terminal)"},
  };
  for (const DecisionCase& c : cases) {
    const InstalledGameDecision decision = DecideInstalledGame(c.game, catalogue);
    EXPECT_EQ(decision.outcome, c.outcome) << c.game.name;
    if (c.line != nullptr) {
      EXPECT_EQ(decision.line, c.line);
    }
    if (decision.outcome == AddOutcome::kAdd) {
      // This short form holds because none of the names added here has to be folded; a folded one
      // gets an "as" part with the stored name.
      EXPECT_EQ(decision.line, "added: " + c.game.name);
    } else {
      // A skipped game leaves the record unfilled: thirty zero bytes, not the spaces that pad a
      // stored name. Only a record whose outcome is kAdd may go into a catalogue.
      EXPECT_EQ(FieldText(decision.record.name), std::string(30, '\0')) << c.game.name;
    }
  }
}

TEST(DesktopEntriesDecision, FilesNotReadAndShellWordsAreSkippedByName) {
  const auto unread = [](const std::string& id, EntryFault fault) {
    // A file that was not read yields neither name nor command, so its ID is all a report can call
    // it by.
    return InstalledGame{"", "", id, "/usr/share/applications/" + id, fault};
  };
  const DecisionCase cases[] = {
      {Candidate("Eval", "", EntryFault::kProgramIsShellOwn), AddOutcome::kProgramIsShellOwn,
       "skipped: Eval (its program is a word of the shell, not a program)"},
      {unread("zz.desktop", EntryFault::kFileTooLarge), AddOutcome::kFileTooLarge,
       "skipped: zz.desktop (file larger than 1 MiB, no desktop entry)"},
      {unread("big.desktop", EntryFault::kOutOfMemory), AddOutcome::kOutOfMemory,
       "skipped: big.desktop (not enough memory to read it)"},
      {unread("planted.desktop", EntryFault::kOthersMayWrite), AddOutcome::kOthersMayWrite,
       "skipped: planted.desktop (another user's file, or others may write to it)"},
      // A file's name is any bytes but '/': it shows escaped, as a name does.
      {unread("\x1b[2Jclear.desktop", EntryFault::kFileTooLarge), AddOutcome::kFileTooLarge,
       "skipped: \\x1b[2Jclear.desktop (file larger than 1 MiB, no desktop entry)"},
      {InstalledGame{"", "x", "\x1b]0;OWNED\a\xff.desktop", "", EntryFault::kNoName},
       AddOutcome::kNoName, "skipped: \\x1b]0;OWNED\\x07\\xff.desktop (no name)"},
      {InstalledGame{"Caf\xe9", "x", "cafe\x9b.desktop", "", EntryFault::kNameNotUtf8},
       AddOutcome::kNameNotUtf8, "skipped: cafe\\x9b.desktop (name is not UTF-8 text)"},
      {Candidate("Spiel f\u00fcr \u00c9cole", "spiel"), AddOutcome::kAdd,
       "added: Spiel f\u00fcr \u00c9cole"},
  };
  for (const DecisionCase& c : cases) {
    const InstalledGameDecision decision = DecideInstalledGame(c.game, {});
    EXPECT_EQ(decision.outcome, c.outcome) << c.game.desktopFileId;
    EXPECT_EQ(decision.line, c.line);
  }
}

TEST(DesktopEntriesDecision, AFoldedNameIsStoredAndSaidSoATypedOneIsNot) {
  const InstalledGame game = Candidate("MAME\u2122 \u201cArcade\u201d", "mame");
  const InstalledGameDecision found = DecideInstalledGame(game, {});
  ASSERT_EQ(found.outcome, AddOutcome::kAdd);
  // Folding drops the trademark sign and straightens the quotes. That leaves 13 characters, and 17
  // spaces fill the field to 30.
  EXPECT_EQ(FieldText(found.record.name), "MAME \"Arcade\"" + std::string(17, ' '));
  EXPECT_EQ(found.line, "added: MAME\u2122 \u201cArcade\u201d as MAME \"Arcade\"");
  EXPECT_EQ(DryRunLine(game, AddOutcome::kAdd),
            "would add: MAME\u2122 \u201cArcade\u201d [game.desktop] as MAME \"Arcade\"");
  // The same name is refused when it was typed: nothing is folded there, so the outcome is that
  // the name cannot be stored.
  EXPECT_EQ(DecideTypedGame(game).outcome, AddOutcome::kNameNotStorable);
  // What is already there is found by the name as it is held.
  EXPECT_EQ(DecideInstalledGame(game, std::vector<GameEntry>{found.record}).outcome,
            AddOutcome::kAlreadyThere);
  // The command line is never folded.
  EXPECT_EQ(DecideInstalledGame(Candidate("Dash", "game \u2013x"), {}).outcome,
            AddOutcome::kCommandNotStorable);
}

TEST(DesktopEntriesDecision, ALookThatChangesNothingNamesEachWithItsId) {
  const InstalledGame unread{"", "", "zz.desktop", "", EntryFault::kFileTooLarge};
  // The outcome is passed in and only put into words; a full catalogue can be reported here
  // without there being one.
  EXPECT_EQ(DryRunLine(Candidate("LTris", "ltris"), AddOutcome::kAdd),
            "would add: LTris [game.desktop]");
  EXPECT_EQ(DryRunLine(Candidate("Doom", "doom"), AddOutcome::kCatalogueFull),
            "would skip: Doom [game.desktop] (catalogue full)");
  // With no name the ID takes its place and is not repeated in brackets.
  EXPECT_EQ(DryRunLine(unread, AddOutcome::kFileTooLarge),
            "would skip: zz.desktop (file larger than 1 MiB, no desktop entry)");
}

TEST(DesktopEntriesDecision, AWordChoosesAGameByItsIdOrName) {
  const InstalledGame doom{"Chocolate Doom", "chocolate-doom", "org.chocolate_doom.Doom.desktop",
                           "", EntryFault::kNone};
  const InstalledGame mame{"MAME\u2122", "mame", "mame.desktop", "", EntryFault::kNone};
  // An ID matches with or without its .desktop ending but in exact case, a name whole and in any
  // case. "MAME" is no ID here, as that is mame; it matches the name as folding leaves it, without
  // the trademark sign.
  const std::tuple<const char*, const InstalledGame*, bool> cases[] = {
      {"org.chocolate_doom.Doom.desktop", &doom, true},
      {"org.chocolate_doom.Doom", &doom, true},
      {"Chocolate Doom", &doom, true},
      {"chocolate doom", &doom, true},
      {"Chocolate", &doom, false},
      {"chocolate-doom", &doom, false},                   // the command is no name
      {"org.chocolate_doom.doom.desktop", &doom, false},  // an ID is exact
      {"", &doom, false},
      {"MAME\u2122", &mame, true},
      {"mame", &mame, true},  // as the catalogue would hold it, and as the ID
      {"MAME", &mame, true},
  };
  for (const auto& [word, game, chosen] : cases) {
    EXPECT_EQ(ChoosesGame(word, *game), chosen) << word;
  }
}

TEST(DesktopEntriesDecision, TheRecordHoldsThePcCharactersPadded) {
  const InstalledGameDecision decision =
      DecideInstalledGame(Candidate("Caf\u00e9 \u00bd", "caf\u00e9 -x"), {});
  ASSERT_EQ(decision.outcome, AddOutcome::kAdd);
  EXPECT_EQ(FieldText(decision.record.name), "Caf\x82 \xab" + std::string(24, ' '));
  EXPECT_EQ(FieldText(decision.record.commandLine), "caf\x82 -x" + std::string(23, ' '));
}

TEST(DesktopEntriesDecision, AFullCatalogueTakesNoMore) {
  std::vector<GameEntry> catalogue;
  for (int n = 1; n <= 11; ++n) catalogue.push_back(Record("Game " + std::to_string(n), "g"));
  // Eleven records leave one place, so the game would still be added. The decision does not change
  // the catalogue; only the twelfth record pushed below fills it.
  EXPECT_EQ(DecideInstalledGame(Candidate("New", "new"), catalogue).outcome, AddOutcome::kAdd);
  catalogue.push_back(Record("Game 12", "g12"));
  const InstalledGameDecision full = DecideInstalledGame(Candidate("New", "new"), catalogue);
  EXPECT_EQ(full.outcome, AddOutcome::kCatalogueFull);
  EXPECT_EQ(full.line, "skipped: New (catalogue full)");
  // What is there already is said so, full or not; so is what would never fit.
  EXPECT_EQ(DecideInstalledGame(Candidate("Game 3", "x"), catalogue).outcome,
            AddOutcome::kAlreadyThere);
  EXPECT_EQ(DecideInstalledGame(Candidate(std::string(31, 'x'), "x"), catalogue).outcome,
            AddOutcome::kNameTooLong);
}

TEST(DesktopEntriesDecision, AGameFoundTwiceIsAddedOnce) {
  std::vector<GameEntry> catalogue;
  std::vector<std::string> lines;
  for (const InstalledGame& game : {Candidate("Doom", "doom"), Candidate("Doom", "chocolate-doom"),
                                    Candidate("Freedoom", "doom")}) {
    const InstalledGameDecision decision = DecideInstalledGame(game, catalogue);
    // The caller has to add the record itself, or the next game would not be compared with it.
    // Here the second Doom is then skipped for its name, and Freedoom for its command, which the
    // first Doom already uses.
    if (decision.outcome == AddOutcome::kAdd) catalogue.push_back(decision.record);
    lines.push_back(decision.line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"added: Doom", "skipped: Doom (already there)",
                                             "skipped: Freedoom (already there)"}));
}

// --- The entries of Debian's game packages (installed by scripts/install-deps.sh) ---

TEST(DesktopEntriesDebianGames, AreFoundWithTheirCommands) {
  const fs::path folder = "/usr/share/applications";
  // The test needs real packages on the machine; if they are missing it stops here and says what
  // to run.
  ASSERT_TRUE(fs::exists(folder / "ltris.desktop")) << "run scripts/install-deps.sh test";
  std::vector<std::string> seen;
  // The loop runs over a member of the temporary result, which keeps that whole result alive until
  // the loop ends.
  for (const InstalledGame& g :
       FindInstalledGames(ApplicationFolders("", "", "/usr/share")).games) {
    // Only the entries of the expected packages are compared, so other games installed on the
    // machine do not change the list.
    if (g.desktopFileId.starts_with("org.chocolate_doom.") ||
        g.desktopFileId.starts_with("screensavers-") || g.desktopFileId == "ltris.desktop" ||
        g.desktopFileId == "lbreakout2.desktop" || g.desktopFileId.starts_with("xgalaga")) {
      // Folder and ID join to the real path only because these entries lie directly in the folder;
      // in a subfolder the ID would have a dash where the path has a slash.
      EXPECT_EQ(g.sourcePath, folder / g.desktopFileId);
      const InstalledGameDecision decision = DecideInstalledGame(g, {});
      seen.push_back(decision.line + " | " + g.commandLine);
    }
  }
  // The setup tool (Settings) and the screensaver (Screensaver) are no games.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "added: Chocolate Doom | chocolate-doom",
                      "added: Chocolate Heretic | chocolate-heretic",
                      "added: Chocolate Hexen | chocolate-hexen",
                      "added: Chocolate Strife | chocolate-strife",
                      "added: Galaga | xgalaga",
                      "added: Galaga:Hyperspace | xgalaga-hyperspace",
                      "added: LBreakout2 | /usr/games/lbreakout2",
                      "added: LTris | ltris",
                  }));
}

}  // namespace

}  // namespace merry
