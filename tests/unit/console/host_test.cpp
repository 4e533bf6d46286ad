// The host services: commands through the shell, the restart of the launcher's own executable,
// the end of the program, and the host's file errors as error numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../catalogue/catalogue_fixture.h"
#include "console/console.h"
#include "host/host_system.h"
#include "host/run_start.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory of its own for each test, removed afterwards.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "merry-host.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    AttachHeadless(c, h);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }

  fs::path dir;
  Console c;
  Headless h;
};

TEST_F(HostTest, RunCommandRunsTheTextThroughTheShellAndWaits) {
  RunCommand(c, "echo made > '" + Path("out.txt") + "' && echo again >> '" + Path("out.txt") + "'");
  EXPECT_EQ(ReadWhole(Path("out.txt")), "made\nagain\n");
  EXPECT_EQ(h.windowHides, 1);  // the game had the screen
  EXPECT_FALSE(h.windowHidden);
}

// The game clock of the tests: each look at it comes `step` after the one before, so that a game
// seems to run that long from its start to its shell's end, however long it really takes.
std::atomic<int64_t> gameClockStep{0};
std::atomic<int64_t> gameClockNow{0};
std::chrono::steady_clock::time_point SteppingGameClock() {
  return std::chrono::steady_clock::time_point(
      std::chrono::milliseconds(gameClockNow += gameClockStep));
}

// While it lives, a game seems to run `ranFor` (a negative time: as long as it really does).
class GameSeemsToRun {
 public:
  explicit GameSeemsToRun(std::chrono::milliseconds ranFor) {
    gameClockStep = ranFor.count();
    if (ranFor.count() >= 0) SetGameClock(SteppingGameClock);
  }
  ~GameSeemsToRun() { SetGameClock(nullptr); }
  GameSeemsToRun(const GameSeemsToRun&) = delete;
  GameSeemsToRun& operator=(const GameSeemsToRun&) = delete;
};
constexpr std::chrono::milliseconds kRealTime{-1};

// While it lives, the test's standard error is `fd` (a log, a terminal), as the launcher's is.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(int fd) : kept_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fd, STDERR_FILENO);
  }
  ~StandardErrorAs() {
    std::fflush(stderr);
    dup2(kept_, STDERR_FILENO);
    close(kept_);
  }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  int kept_;
};

struct ComesBackCase {
  const char* command;
  std::chrono::milliseconds ranFor;
};

void PrintTo(const ComesBackCase& b, std::ostream* out) {
  *out << b.command << " for " << b.ranFor.count() << " ms";
}

class ComesBackTest : public HostTest, public ::testing::WithParamInterface<ComesBackCase> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    h.untilPeriod = SecondsToPeriods(5);  // a notice that waits for a key fails the test
  }
};

TEST_P(ComesBackTest, RunCommandShowsNothingAndWaitsForNoKey) {
  // Only 126 and 127 of the shell itself mean the command did not run, only a crash signal means
  // the game crashed, and only a status other than 0 soon after the start means it failed at
  // once; any other status, and an end by a signal with which a user ends a program, is the
  // game's business.
  const int log = open(Path("merry.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(log, 0);
  {
    const StandardErrorAs errors(log);
    const GameSeemsToRun runs(GetParam().ranFor);
    EXPECT_NO_THROW(RunCommand(c, GetParam().command));
  }
  close(log);
  EXPECT_EQ(c.speaker.clockPeriods, 0u);
  EXPECT_EQ(test_support::ReadScreenText(c, 1), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ComesBackTest,
    ::testing::Values(
        ComesBackCase{"exit 0", kRealTime}, ComesBackCase{"echo some words >&2; exit 0", kRealTime},
        ComesBackCase{"kill -KILL $$", kRealTime}, ComesBackCase{"kill -TERM $$", kRealTime},
        ComesBackCase{"kill -INT $$", kRealTime}, ComesBackCase{"kill -HUP $$", kRealTime},
        // The shell's word for a game it ran ended by SIGTERM, SIGINT.
        ComesBackCase{"exit 143", kRealTime}, ComesBackCase{"exit 130", kRealTime},
        // A game that ran for a while before it failed.
        ComesBackCase{"exit 3", std::chrono::milliseconds{2001}},
        ComesBackCase{"exit 125", std::chrono::milliseconds{60000}},
        ComesBackCase{"exit 128", std::chrono::milliseconds{2001}},
        // The game went on after its shell (a window, or here its process group).
        ComesBackCase{"sleep 0.5 & exit 1", std::chrono::milliseconds{0}}));

// Scripts named "-x" and "+x" on the search path that record that they ran.
class OptionLikeCommandTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    for (const char* name : {"-x", "+x"}) {
      const std::string script = Path(name);
      std::ofstream(script) << "#!/bin/sh\necho " << name << " ran >> '" << Path("ran") << "'\n";
      fs::permissions(script, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    oldPath = path != nullptr ? path : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    HostTest::TearDown();
  }
  std::string oldPath;
};

TEST_F(OptionLikeCommandTest, ACommandStartingWithMinusOrPlusRunsAsTypedNotAsShellOptions) {
  RunCommand(c, "-x");
  RunCommand(c, "+x");
  EXPECT_EQ(ReadWhole(Path("ran")), "-x ran\n+x ran\n");
  EXPECT_EQ(test_support::ReadScreenText(c, 1), std::string(80, ' '))
      << "both ran: nothing to tell";
}

// A command of exactly `length` characters that leaves a file behind when it runs.
std::string CommandOfLength(const std::string& file, size_t length) {
  std::string command = "touch '" + file + "' #";
  command.resize(length, 'x');
  return command;
}

TEST_F(HostTest, RunCommandTakes124CharactersAndRefusesMoreWithError5) {
  RunCommand(c, CommandOfLength(Path("taken"), kLongestCommand));
  EXPECT_TRUE(fs::exists(Path("taken")));
  try {
    RunCommand(c, CommandOfLength(Path("refused"), kLongestCommand + 1));
    ADD_FAILURE() << "a command of 125 characters ran";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.number, 5);
  }
  EXPECT_FALSE(fs::exists(Path("refused")));
  EXPECT_EQ(h.windowHides, 1);
}

TEST_F(HostTest, AnEmptyCommandRunsTheShellInteractively) {
  // The shell reads its commands from the standard input, as a user would type them.
  const std::string script = Path("typed");
  std::ofstream(script) << "echo interactive > '" << Path("out.txt") << "'\nexit\n";
  const int keep = dup(0);
  const int typed = open(script.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(typed, 0);
  dup2(typed, 0);
  close(typed);
  RunCommand(c, "");
  dup2(keep, 0);
  close(keep);
  EXPECT_EQ(ReadWhole(Path("out.txt")), "interactive\n");
}

TEST_F(HostTest, TheLaunchersOpenFilesDoNotReachTheCommand) {
  const int own = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(own, 3);
  RunCommand(c, "if [ -e /proc/self/fd/" + std::to_string(own) + " ]; then echo open; else echo " +
                    "closed; fi > '" + Path("out.txt") + "'");
  close(own);
  EXPECT_EQ(ReadWhole(Path("out.txt")), "closed\n");
}

TEST_F(HostTest, ACommandTypedInThePcCharacterSetReachesTheShellAsUtf8) {
  RunCommand(c, "printf '%s' \x82t\x82 > '" + Path("out.txt") + "'");  // "été"
  EXPECT_EQ(ReadWhole(Path("out.txt")), "\xC3\xA9t\xC3\xA9");
}

TEST_F(HostTest, RunCommandSilencesTheSpeakerFirst) {
  PlayTone(c, 440, 18);
  RunCommand(c, "true");
  ConsoleGuard held(c.lock);
  EXPECT_EQ(SoundingPitch(c.speaker), 0);
  EXPECT_EQ(c.speaker.queueCount, 0);
}

TEST(EndProgram, BringsBackTheTextModeWithAClearedScreenAndStatus0) {
  Console c;
  Headless h;
  const HeadlessResult result = RunHeadless(c, h, [](Console& con) {
    SelectMode(con, 9, 0, 0);
    SetTextGrid(con, 40, 25);
    WriteText(con, "BONUS", false);
    EndProgram(con);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(c.display.mode, 0);
  EXPECT_EQ(c.display.columns, 80);
  EXPECT_EQ(test_support::ReadScreenText(c, 1), std::string(80, ' '));
}

TEST(RestartProgram, AQuitAskedForWhileTheGameRanEndsTheProgramInstead) {
  Console c;
  Headless h;
  const HeadlessResult result = RunHeadless(c, h, [](Console& con) {
    SelectMode(con, 0, 0, 0);
    RunCommand(con, "true");
    {
      ConsoleGuard held(con.lock);
      con.quitRequested = true;  // what the window does on a signal or a close while a game runs
    }
    RestartProgram(con);
  });
  EXPECT_FALSE(result.restartRequested);
  EXPECT_EQ(result.status, 0);
}

TEST(RestartProgram, WindsTheProgramDownAndAsksForANewRun) {
  Console c;
  Headless h;
  const HeadlessResult result = RunHeadless(c, h, [](Console& con) {
    SelectMode(con, 8, 1, 0);
    PlayTone(con, 440, 18);
    RestartProgram(con);
  });
  EXPECT_TRUE(result.restartRequested);
  EXPECT_EQ(c.display.mode, 0);
  ConsoleGuard held(c.lock);
  EXPECT_EQ(SoundingPitch(c.speaker), 0);
}

TEST_F(HostTest, TheRestartedLauncherSeesTheSameArgumentsFromAnyDirectory) {
  // The probe is found through the search path, and the working directory holds a decoy of the
  // same name: the restart must start the probe's own executable again, not the decoy.
  const fs::path probe = MERRY_RESTART_PROBE;
  const std::string record = Path("record");
  const fs::path decoy = dir / probe.filename();
  std::ofstream(decoy) << "#!/bin/sh\necho decoy >> '" << record << "'\n";
  fs::permissions(decoy, fs::perms::owner_all);

  const std::vector<std::string> args{probe.filename().string(), record, "S,3", "two words", ""};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    test_support::EnterFolderInChild(dir);
    setenv("PATH", probe.parent_path().c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string expected = "run";
  for (const std::string& arg : args) expected += "\t" + arg;
  expected += "\tcwd=" + fs::canonical(dir).string() + "\n";
  EXPECT_EQ(ReadWhole(record), expected + expected);
}

// The launcher run on the headless platform in a directory of its own with a catalogue. It works
// in that folder and runs its games there: the tests run in a child working in it.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override { h.untilPeriod = SecondsToPeriods(60); }
  HeadlessResult Launch(const std::string& catalogue, const std::string& keys) {
    catalogue_test::WriteCatalogue(dir.path(), catalogue);
    h.keys = ParseKeyScript(keys);
    return RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); });
  }
  // Calls `look` in the wait that runs `seconds` after the start.
  void LookAt(double seconds, std::function<void()> look) {
    h.atPeriod.emplace_back(SecondsToPeriods(seconds),
                            [look = std::move(look)](const Frame&) { look(); });
  }
  std::string Row(int row) const {
    std::string text = test_support::ReadScreenText(c, row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  catalogue_test::TempDirectory dir;
  Console c;
  Headless h;
};

TEST_F(LaunchTest, ACommandWithARedirectionTypedIntoTheAddDialogRunsAsTyped) {
  std::ofstream(dir.Here("b")) << "input\n";
  catalogue_test::CheckInFolder(dir.path(), [&] {
    const HeadlessResult result = Launch(
        "", "aRedirect<Enter>echo a<lt>b>out<Enter>y<Enter><wait:0.5><Space>1<Enter>y<Enter>");
    EXPECT_TRUE(result.restartRequested);
  });
  EXPECT_EQ(catalogue_test::CatalogueOnDisk(dir.path()),
            catalogue_test::Record("Redirect", "echo a<b>out"));
  EXPECT_EQ(catalogue_test::ReadFileBytes(dir.Here("out")), "a\n");
}

struct NotRunCase {
  const char* command;
  const char* message;
};

void PrintTo(const NotRunCase& n, std::ostream* out) {
  *out << n.command;
}

class CommandNotRunTest : public LaunchTest, public ::testing::WithParamInterface<NotRunCase> {};

TEST_P(CommandNotRunTest, TheTextScreenSaysSoUntilAKeyThenTheLauncherStartsAgain) {
  std::ofstream(dir.Here("notexec")) << "#!/bin/sh\ntouch ran\n";
  fs::permissions(dir.Here("notexec"), fs::perms::owner_read | fs::perms::owner_write);
  // The x comes right after the confirmation: a key typed in that moment does not end the notice.
  const std::string chosen = "<Space>1<Enter>y<Enter>x";
  const double shownAt = 0.1 * static_cast<double>(ParseKeyScript(chosen).size()) + 1.0;
  catalogue_test::CheckInFolder(dir.path(), [&] {
    bool looked = false;
    LookAt(shownAt, [&] {
      looked = true;
      EXPECT_EQ(c.display.mode, 0);
      EXPECT_EQ(Row(1), GetParam().message);
      EXPECT_EQ(Row(2), "Hit any key to return to the menu");
      EXPECT_EQ(Row(3), "");
    });
    const HeadlessResult result =
        Launch(catalogue_test::Record("Broken", GetParam().command), chosen + "<wait:2><Space>");
    EXPECT_TRUE(looked);
    EXPECT_TRUE(result.restartRequested);
    EXPECT_GE(c.speaker.clockPeriods, SecondsToPeriods(shownAt + 1.0)) << "it waited for the key";
  });
  EXPECT_FALSE(fs::exists(dir.Here("ran")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandNotRunTest,
    ::testing::Values(NotRunCase{"nosuchgame", "nosuchgame: command not found"},
                      NotRunCase{"./notexec", "./notexec: permission denied"},
                      NotRunCase{"./nosuchdir/game -f", "./nosuchdir/game -f: command not found"},
                      // A crash: the shell itself killed, as when it ran the game in its place,
                      // or the shell telling of the game it waited for.
                      NotRunCase{"kill -SEGV $$", "kill -SEGV $$: Segmentation fault"},
                      NotRunCase{"kill -ABRT $$", "kill -ABRT $$: Aborted"},
                      NotRunCase{"kill -FPE $$", "kill -FPE $$: Floating point exception"},
                      NotRunCase{"sh -c 'kill -BUS $$'", "sh -c 'kill -BUS $$': Bus error"},
                      NotRunCase{"sh -c 'kill -ILL $$';exit $?",
                                 "sh -c 'kill -ILL $$';exit $?: Illegal instruction"}));

constexpr const char* kBackToMenu = "Hit any key to return to the menu";

// The launcher run on the headless platform for one command, its standard error `errors`; the
// text screen's rows are read while it waits for the key typed 1.5 s after the start.
class EndedAtOnceTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    h.untilPeriod = SecondsToPeriods(60);
  }
  std::vector<std::string> RunAndReadRows(const std::string& command, int errors,
                                          std::chrono::milliseconds ranFor) {
    std::vector<std::string> rows;
    h.keys = ParseKeyScript("<wait:1.5><Space>");
    h.atPeriod.emplace_back(SecondsToPeriods(1.0), [&](const Frame&) {
      for (int row = 1; row <= 12; ++row) {
        std::string text = test_support::ReadScreenText(c, row);
        rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
      }
    });
    {
      const StandardErrorAs launchersErrors(errors);
      const GameSeemsToRun runs(ranFor);
      RunHeadless(c, h, [&command](Console& con) { RunCommand(con, command); });
    }
    EXPECT_GE(c.speaker.clockPeriods, SecondsToPeriods(1.5)) << "it waited for the key";
    rows.erase(std::find(rows.begin(), rows.end(), std::string{}), rows.end());
    return rows;
  }
  int Log() {
    const int log = open(Path("merry.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(log, 0);
    logs.push_back(log);
    return log;
  }
  void TearDown() override {
    for (int fd : logs) close(fd);
    HostTest::TearDown();
  }
  std::vector<int> logs;
};

struct EndedAtOnceCase {
  const char* command;
  std::chrono::milliseconds ranFor;
  std::vector<std::string> rows;
};

void PrintTo(const EndedAtOnceCase& e, std::ostream* out) {
  *out << e.command << " for " << e.ranFor.count() << " ms";
}

class EndedAtOnceNoticeTest : public EndedAtOnceTest,
                              public ::testing::WithParamInterface<EndedAtOnceCase> {};

TEST_P(EndedAtOnceNoticeTest, TheTextScreenSaysSoWithTheGamesLastLinesUntilAKey) {
  EXPECT_EQ(RunAndReadRows(GetParam().command, Log(), GetParam().ranFor), GetParam().rows);
}

std::vector<std::string> SeqNotice() {
  std::vector<std::string> rows{"seq 20 >&2; exit 255: ended at once with status 255"};
  for (int n = 13; n <= 20; ++n) rows.push_back(std::to_string(n));
  rows.emplace_back(kBackToMenu);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EndedAtOnceNoticeTest,
    ::testing::Values(
        EndedAtOnceCase{"echo no ROMs found >&2; exit 1",
                        kRealTime,
                        {"echo no ROMs found >&2; exit 1: ended at once with status 1",
                         "no ROMs found", kBackToMenu}},
        EndedAtOnceCase{"exit 3",
                        std::chrono::milliseconds{2000},
                        {"exit 3: ended at once with status 3", kBackToMenu}},
        EndedAtOnceCase{"exit 128",
                        std::chrono::milliseconds{10},
                        {"exit 128: ended at once with status 128", kBackToMenu}},
        // As many of the last lines as the screen shows; in its character set.
        EndedAtOnceCase{"seq 20 >&2; exit 255", std::chrono::milliseconds{10}, SeqNotice()},
        EndedAtOnceCase{"printf 'caf\\303\\251\\n' >&2; exit 2",
                        std::chrono::milliseconds{10},
                        {"printf 'caf\\303\\251\\n' >&2; exit 2: ended at once with status 2",
                         "caf\x82", kBackToMenu}}));

// The rows a text takes on the screen.
std::vector<std::string> ScreenRows(const std::string& text) {
  std::vector<std::string> rows;
  for (size_t at = 0; at < text.size(); at += 80) rows.push_back(text.substr(at, 80));
  return rows;
}

TEST_F(EndedAtOnceTest, TheLauncherLogKeepsAllTheGameWroteAndTheGameNeverWaitsForIt) {
  // Far more than a pipe holds; and nothing of the launcher's is open in the game: no other of
  // its descriptors is the pipe of its standard error.
  std::ofstream(Path("game")) << "head -c 300000 /dev/zero | tr '\\0' x >&2\n"
                                 "pipe=$(readlink /proc/$$/fd/2); n=0\n"
                                 "for fd in /proc/$$/fd/*; do\n"
                                 "  [ \"$(readlink $fd)\" = \"$pipe\" ] && n=$((n + 1))\n"
                                 "done > '"
                              << Path("ends")
                              << "'\n"
                                 "echo $n > '"
                              << Path("ends")
                              << "'\n"
                                 "echo >&2; echo last >&2; exit 1\n";
  const std::string command = "sh '" + Path("game") + "'";
  std::vector<std::string> notice = ScreenRows(command + ": ended at once with status 1");
  notice.insert(notice.end(), {"last", kBackToMenu});
  EXPECT_EQ(RunAndReadRows(command, Log(), std::chrono::milliseconds{10}), notice);
  const std::string logged = ReadWhole(Path("merry.err"));
  EXPECT_EQ(logged.size(), 300006u);
  EXPECT_EQ(logged.find_first_not_of('x'), 300000u);
  EXPECT_EQ(logged.substr(300000), "\nlast\n");
  EXPECT_EQ(ReadWhole(Path("ends")), "1\n");
}

TEST_F(HostTest, WhatTheGameLeftRunningWritesOnToTheLauncherLogAfterTheGame) {
  // Out of the game's group and without a window, it is left running when the game is over.
  const int log = open(Path("merry.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(log, 0);
  {
    const StandardErrorAs errors(log);
    RunCommand(c, "setsid sh -c 'sleep 1; echo late >&2' & echo soon >&2");
  }
  close(log);
  std::string logged;
  for (int look = 0; look < 100 && logged != "soon\nlate\n"; ++look) {
    usleep(100000);
    logged = ReadWhole(Path("merry.err"));
  }
  EXPECT_EQ(logged, "soon\nlate\n");
  for (int look = 0; look < 100 && !LiveDescendants().empty(); ++look) {
    usleep(100000);
    ReapLeftBehind();
  }
  EXPECT_TRUE(LiveDescendants().empty()) << "the copy ends with the last writer";
}

TEST_F(EndedAtOnceTest, AGameWhoseStandardErrorIsATerminalKeepsItAndTheNoticeShowsNoLines) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(side, 0);
  const std::string command =
      "if [ -t 2 ]; then echo terminal; fi > '" + Path("out") + "'; echo words >&2; exit 1";
  std::vector<std::string> notice = ScreenRows(command + ": ended at once with status 1");
  notice.emplace_back(kBackToMenu);
  EXPECT_EQ(RunAndReadRows(command, side, std::chrono::milliseconds{10}), notice);
  EXPECT_EQ(ReadWhole(Path("out")), "terminal\n");
  close(side);
  close(terminal);
}

// In a child: closes the streams `closed`, opens them again and ends with 0 when each closed one
// is /dev/null now, the open ones are as they were and nothing more was opened.
[[noreturn]] void CheckStreamsOpenedWithClosed(const std::vector<int>& closed) {
  struct stat kept {};
  fstat(0, &kept);
  const int firstFree = open("/dev/null", O_RDONLY);  // above the streams and inherited ones
  close(firstFree);
  for (int fd : closed) close(fd);
  OpenClosedStandardStreams();
  struct stat null {
  }, now{};
  stat("/dev/null", &null);
  for (int fd = 0; fd <= 2; ++fd) {
    const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
    if (fstat(fd, &now) != 0) _exit(10 + fd);
    if (wasClosed && (now.st_rdev != null.st_rdev || !S_ISCHR(now.st_mode))) _exit(20 + fd);
  }
  if (std::find(closed.begin(), closed.end(), 0) == closed.end()) {
    if (fstat(0, &now) != 0 || now.st_ino != kept.st_ino) _exit(30);
  }
  const int next = open("/dev/null", O_RDONLY);
  _exit(next == firstFree ? 0 : 40);  // nothing more was opened than the streams
}

TEST(OpenClosedStandardStreams, PutsDevNullWhereAStreamIsClosedAndLeavesOpenOnesAlone) {
  // In a child of its own, whose standard streams may be closed.
  for (const std::vector<int>& closed :
       {std::vector<int>{2}, std::vector<int>{0, 1, 2}, std::vector<int>{1}, std::vector<int>{}}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) CheckStreamsOpenedWithClosed(closed);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << closed.size() << " streams closed";
  }
}

struct FileErrorCase {
  int errnoValue;
  int number;
};

void PrintTo(const FileErrorCase& e, std::ostream* out) {
  *out << "errno " << e.errnoValue;
}

class FileErrorNumberTest : public ::testing::TestWithParam<FileErrorCase> {};

TEST_P(FileErrorNumberTest, GivesTheCataloguesErrorNumber) {
  EXPECT_EQ(FileErrorNumber(GetParam().errnoValue), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Errors, FileErrorNumberTest,
                         ::testing::Values(FileErrorCase{ENOENT, 53}, FileErrorCase{ENOTDIR, 76},
                                           FileErrorCase{EACCES, 70}, FileErrorCase{EROFS, 70},
                                           FileErrorCase{ENOSPC, 61}, FileErrorCase{EDQUOT, 61},
                                           FileErrorCase{EIO, 57}, FileErrorCase{ENXIO, 71},
                                           FileErrorCase{ENOMEDIUM, 71},
                                           FileErrorCase{EMEDIUMTYPE, 72},
                                           FileErrorCase{EISDIR, 75}, FileErrorCase{ETXTBSY, 75},
                                           FileErrorCase{EOVERFLOW, 57}));

TEST_F(HostTest, RealFileFailuresMapToTheirErrorNumbers) {
  std::ofstream(Path("plain")) << "x";
  const auto numberOf = [](const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    return fd >= 0 ? 0 : FileErrorNumber(errno);
  };
  EXPECT_EQ(numberOf(Path("missing"), O_RDONLY), 53);
  EXPECT_EQ(numberOf(Path("plain") + "/inside", O_RDWR | O_CREAT), 76);
  EXPECT_EQ(numberOf(dir.string(), O_RDWR), 75);
}

}  // namespace

}  // namespace merry
