// The launcher's flags come off the arguments; everything else is the command tail. The folder
// flags choose the folder the launcher works in, and a restart does not enter it again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "tests/support/test_folder.h"

namespace merry {

namespace {

// Argument lists go through ParseCommandLine and ReadArguments to show which words become flags,
// which stay in the command tail, and what error or warning a bad one brings. Later tests follow
// the folder flags onward: RestartArguments strips them from argv, UserFolder works out a path,
// and EnterFolders changes the working folder. The tests that enter folders do so through
// CheckInFolder under a temporary root, and those for the user folder set XDG_DATA_HOME first. One
// test runs the launcher itself and reads its standard error from a file.
TEST(CommandLine, FlagsAreTakenOffBeforeTheTail) {
  const CommandLine line = ParseCommandLine({"--fullscreen", "S,3", "--no-pad-exit", "x"});
  EXPECT_TRUE(line.fullScreen);
  EXPECT_TRUE(line.noPadExit);
  EXPECT_FALSE(line.help);
  EXPECT_EQ(JoinCommandTail(line.tailWords), "S,3 x");
}

TEST(CommandLine, HelpAndVersionAreRecognisedAnywhere) {
  // --help is found behind S, so the first plain word does not end the reading of flags.
  EXPECT_TRUE(ParseCommandLine({"S", "--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
}

TEST(CommandLine, ADoubleDashLetsTheTailHoldFlagLikeWords) {
  // The double dash itself is dropped: the tail starts with the word after it.
  const CommandLine line = ParseCommandLine({"--", "--help", "S"});
  EXPECT_FALSE(line.help);
  EXPECT_EQ(JoinCommandTail(line.tailWords), "--help S");
}

TEST(CommandLine, AnEmptyLineGivesAnEmptyTail) {
  EXPECT_EQ(JoinCommandTail(ParseCommandLine({}).tailWords), "");
}

struct UnknownFlagCase {
  std::vector<std::string> arguments;
  // The words as typed, with any value attached: --help=x is reported whole, although --help alone
  // is a flag.
  std::vector<std::string> unknown;
  // An unknown flag is expected here as well as in the list above, whereas a known one, such as
  // --fullscreen in the second row, is taken out.
  std::string tail;
};

TEST(CommandLine, AWordLikeAFlagThatIsNoneIsToldOfAndStaysInTheTail) {
  const std::vector<UnknownFlagCase> cases = {
      {{"--fulscreen", "3"}, {"--fulscreen"}, "--fulscreen 3"},
      {{"S", "--help=x", "--fullscreen"}, {"--help=x"}, "S --help=x"},
      {{"--keys", "x"}, {"--keys"}, "--keys x"},  // the replay runner's, not the launcher's
      {{"-x", "-", "S,3"}, {}, "-x - S,3"},       // a single dash is a word like any other
      {{"--", "--fulscreen"}, {}, "--fulscreen"},
  };
  for (const UnknownFlagCase& k : cases) {
    const CommandLine line = ParseCommandLine(k.arguments);
    EXPECT_EQ(line.unknownFlags, k.unknown) << JoinCommandTail(k.arguments);
    EXPECT_EQ(JoinCommandTail(line.tailWords), k.tail) << JoinCommandTail(k.arguments);
  }
  const std::string warning = UnknownFlagWarning("--fulscreen");
  EXPECT_NE(warning.find("--fulscreen"), std::string::npos) << warning;
  EXPECT_NE(warning.find("--help"), std::string::npos) << warning;
  // The text comes without a line end; whoever prints it has to add one.
  EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line";
}

TEST(CommandLine, TheReplayRunnerReadsItsOwnFlagsFromTheSameTable) {
  // --fullscreen is the launcher's flag, so here it is unknown and stays in the tail. --until is
  // the runner's own, but behind the double dash it is a plain word.
  const Arguments read = ReadArguments(
      {"--keys", "q", "--png", "1:a.png", "--png", "2:b.png", "--fullscreen", "--", "--until"},
      FlagProgram::kReplay);
  // The repeated --png gives two entries, kept in the order of the line, after --keys. The check
  // must stop the test on a mismatch, because the next lines index into the list.
  ASSERT_EQ(read.flags.size(), 3u);
  EXPECT_EQ(read.flags[0].name, FlagName::kKeys);
  EXPECT_EQ(read.flags[0].value, "q");
  EXPECT_EQ(read.flags[2].value, "2:b.png");
  EXPECT_EQ(read.unknownFlags, std::vector<std::string>{"--fullscreen"});
  EXPECT_EQ(JoinCommandTail(read.tailWords), "--fullscreen --until");
  EXPECT_EQ(ReadArguments({"S", "--until"}, FlagProgram::kReplay).error, "--until needs SECONDS");
}

// The launcher itself, before it opens a window: the folder it cannot enter ends it.
TEST(CommandLine, TheLauncherWarnsOfAnUnknownFlagOnceOnStandardError) {
  const std::string errors = ::testing::TempDir() + "merry-unknown-flag.err";
  // The single quotes keep the shell from splitting the two paths at blanks.
  const std::string command =
      std::string("'") + MERRY_BINARY + "' --fulscreen 3 -C /nonexistent/folder 2>'" + errors + "'";
  const int status = std::system(command.c_str());
  // The exit code has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(errors);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Exactly two lines show that the warning came once, and make both indexes below valid.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], UnknownFlagWarning("--fulscreen"));
  // rfind from position 0 tests for a prefix, so whatever follows the folder's name is left open.
  EXPECT_EQ(lines[1].rfind("merry20: cannot work in the folder /nonexistent/folder", 0), 0u)
      << lines[1];
  std::remove(errors.c_str());
}

}  // namespace

namespace {

struct FolderCase {
  std::vector<std::string> arguments;
  // The folders in the order given, repeats included. --user-folder adds nothing here; it sets the
  // member below.
  std::vector<std::string> directories;
  bool userFolder;
  std::string error;
  std::string tail;
};

TEST(CommandLine, FolderFlagsNameTheFolderAndLeaveTheTail) {
  // An empty name counts as a missing one, and the error quotes the flag as it was typed:
  // "--directory=" keeps its equals sign. The flag that lacks its name does not fall into the
  // tail.
  const std::vector<FolderCase> cases = {
      {{"-C", "games", "S,3"}, {"games"}, false, "", "S,3"},
      {{"--directory", "/srv/games", "2"}, {"/srv/games"}, false, "", "2"},
      {{"--directory=a b", "S"}, {"a b"}, false, "", "S"},
      {{"-C", "a", "-C", "b"}, {"a", "b"}, false, "", ""},
      {{"--user-folder", "BONUS"}, {}, true, "", "BONUS"},
      {{"S", "-C"}, {}, false, "-C needs the name of a folder", "S"},
      {{"--directory"}, {}, false, "--directory needs the name of a folder", ""},
      {{"--directory="}, {}, false, "--directory= needs the name of a folder", ""},
      {{"-C", ""}, {}, false, "-C needs the name of a folder", ""},
      {{"--", "-C", "x"}, {}, false, "", "-C x"},
  };
  for (const FolderCase& k : cases) {
    const CommandLine line = ParseCommandLine(k.arguments);
    const std::string name = JoinCommandTail(k.arguments);
    EXPECT_EQ(line.directories, k.directories) << name;
    EXPECT_EQ(line.userFolder, k.userFolder) << name;
    EXPECT_EQ(line.error, k.error) << name;
    EXPECT_EQ(JoinCommandTail(line.tailWords), k.tail) << name;
  }
}

TEST(CommandLine, TheRestartLeavesTheFolderFlagsOutAndKeepsTheRest) {
  using Args = std::vector<std::string>;
  // A relative folder counts from the working folder, so a restarted program that was given "-C
  // games" again would look for games/games. The flag goes together with its name, in both the
  // separate and the "=" form, while the double dash and the words behind it stay.
  const std::vector<std::pair<Args, Args>> cases = {
      {{"merry20", "-C", "games", "S,3"}, {"merry20", "S,3"}},
      {{"merry20", "--fullscreen", "--directory", "g", "--directory=h", "2"},
       {"merry20", "--fullscreen", "2"}},
      {{"merry20", "--no-pad-exit", "-C", "g", "S"}, {"merry20", "--no-pad-exit", "S"}},
      {{"merry20", "--user-folder", "S"}, {"merry20", "S"}},
      {{"merry20", "S", "--", "-C", "x"}, {"merry20", "S", "--", "-C", "x"}},
      {{"merry20", "2,S"}, {"merry20", "2,S"}},
      {{"-C", "S"}, {"-C", "S"}},  // the program's own name is kept whatever it is
  };
  // The label is argv[1], so a row needs at least two words.
  for (const auto& [argv, kept] : cases) EXPECT_EQ(RestartArguments(argv), kept) << argv[1];
}

// A null, empty or relative first value falls back to .local/share under the second one. With the
// second null or empty as well there is no folder to name, and the result is an empty string.
TEST(CommandLine, TheUserFolderIsInTheUsersDataFolder) {
  EXPECT_EQ(UserFolder("/data", "/home/u"), "/data/merrymakers");
  EXPECT_EQ(UserFolder(nullptr, "/home/u"), "/home/u/.local/share/merrymakers");
  EXPECT_EQ(UserFolder("", "/home/u"), "/home/u/.local/share/merrymakers");
  EXPECT_EQ(UserFolder("relative", "/home/u"), "/home/u/.local/share/merrymakers");
  EXPECT_EQ(UserFolder(nullptr, nullptr), "");
  EXPECT_EQ(UserFolder(nullptr, ""), "");
}

// A fresh temporary folder. Entering folders changes the working folder of the process: the
// tests enter them in a child that starts in this folder.
class EnterFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so it needs a string it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "merry-cd.XXXXXX").string();
    // current_path gives a path with its links resolved. Were the temporary folder reached through
    // a link, an unresolved root would not compare equal to it.
    root = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override {
    std::filesystem::remove_all(root);
    if (savedXdg) {
      setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  // Call this before CheckInFolder, whose child inherits the environment, and once per test: a
  // second call would save the test's own value as the one to restore.
  void SetXdgDataHome(const std::filesystem::path& path) {
    if (const char* value = std::getenv("XDG_DATA_HOME")) savedXdg = value;
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  std::filesystem::path root;
  std::optional<std::string> savedXdg;
};

TEST_F(EnterFoldersTest, FoldersAreEnteredInTurnEachFromTheOneBefore) {
  std::filesystem::create_directories(root / "a" / "b");
  test_support::CheckInFolder(root, [&] {
    std::string failure;
    // b exists only inside a, so this succeeds only if the second folder is looked up from the
    // first.
    ASSERT_TRUE(EnterFolders(ParseCommandLine({"-C", "a", "--directory", "b", "S"}), failure))
        << failure;
    EXPECT_EQ(std::filesystem::current_path(), root / "a" / "b");
  });
}

TEST_F(EnterFoldersTest, AMissingFolderIsNamedAndNothingChanges) {
  // A plain file in place of a folder brings the second kind of failure, "Not a directory".
  std::ofstream(root / "plain") << "x";
  test_support::CheckInFolder(root, [&] {
    std::string failure;
    EXPECT_FALSE(EnterFolders(ParseCommandLine({"-C", "nowhere"}), failure));
    EXPECT_EQ(failure, "cannot work in the folder nowhere: No such file or directory");
    // The failed attempt must leave the working folder alone; the next one starts from the same
    // root.
    EXPECT_EQ(std::filesystem::current_path(), root);
    EXPECT_FALSE(EnterFolders(ParseCommandLine({"-C", "plain"}), failure));
    EXPECT_EQ(failure, "cannot work in the folder plain: Not a directory");
  });
}

TEST_F(EnterFoldersTest, TheUserFolderIsMadePrivateWhenMissingAndKeptWhenThere) {
  // Neither data nor merrymakers exists yet, so both levels have to be made.
  SetXdgDataHome(root / "data");
  test_support::CheckInFolder(root, [&] {
    std::string failure;
    ASSERT_TRUE(EnterFolders(ParseCommandLine({"--user-folder"}), failure)) << failure;
    EXPECT_EQ(std::filesystem::current_path(), root / "data" / "merrymakers");
  });
  // The folder outlives the child, so its mode can be read here. It must be exactly 0700: the
  // owner may do everything, group and others nothing.
  EXPECT_EQ(std::filesystem::status(root / "data" / "merrymakers").permissions(),
            std::filesystem::perms::owner_all);
  // The file stands in for earlier content; finding it by its bare name afterwards shows both that
  // the folder was entered and that it was not made anew.
  std::ofstream(root / "data" / "merrymakers" / "MERRYMKR.DAT") << "kept";
  test_support::CheckInFolder(root, [&] {
    std::string failure;
    ASSERT_TRUE(EnterFolders(ParseCommandLine({"--user-folder"}), failure)) << failure;
    EXPECT_TRUE(std::filesystem::exists("MERRYMKR.DAT"));
  });
}

TEST_F(EnterFoldersTest, AUserFolderThatCannotBeMadeIsNamed) {
  // A plain file where the parent folder should be stops the making for any user, whereas missing
  // write permission would not stop root.
  std::ofstream(root / "file") << "x";
  SetXdgDataHome(root / "file");
  test_support::CheckInFolder(root, [&] {
    std::string failure;
    EXPECT_FALSE(EnterFolders(ParseCommandLine({"--user-folder"}), failure));
    EXPECT_EQ(
        failure.rfind("cannot make the folder " + (root / "file" / "merrymakers").string(), 0), 0u)
        << failure;
  });
}

}  // namespace

}  // namespace merry
