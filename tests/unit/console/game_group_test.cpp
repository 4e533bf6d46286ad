// A launched game's processes: a process group of its own, ended with all it started on request
// (SIGTERM, then SIGKILL for what is left), and the terminal, which the game has while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/host.h"
#include "console/platform_interface.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes of the group that have not ended, as ps lists them (an ended one may linger
// unreaped: its parent is init, which in a container need not collect it); only the stopped
// ones when `stopped`.
int LiveProcessesOf(pid_t group, bool stopped = false) {
  FILE* listing = popen("ps -e -o pgid=,stat=", "r");
  if (listing == nullptr) return -1;
  int live = 0;
  int pgid = 0;
  char state[16] = {};
  while (std::fscanf(listing, "%d %15s", &pgid, state) == 2) {
    if (pgid == group && state[0] != 'Z' && (!stopped || state[0] == 'T')) ++live;
  }
  pclose(listing);
  return live;
}

// The game's process group, as the game itself wrote it into the file, once it is there.
pid_t GroupWrittenTo(const fs::path& file) {
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string text = ReadWhole(file);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

class GameGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "merry-group.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    AttachHeadless(c, h);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // The game enters the test's folder, where its commands name their files (a game's command line
  // is short), and notes its process group.
  std::string WritesItsGroup() const {
    return "cd '" + dir.string() + "' && ps -o pgid= -p $$ > group; ";
  }

  // Runs `command` as a game and ends it with EndRunningGame from another thread once the game
  // has `processes` processes (stopped ones when `stopped`); returns the group and how long
  // RunCommand took from then.
  struct Ended {
    pid_t group = 0;
    int liveBefore = 0;
    Clock::duration took{};
  };
  Ended RunAndEnd(const std::string& command, int processes, bool stopped = false) {
    Ended ended;
    Clock::time_point asked;
    std::jthread window([&] {
      ended.group = GroupWrittenTo(Path("group"));
      for (int tries = 0; tries < 500 && ended.liveBefore < processes; ++tries) {
        std::this_thread::sleep_for(10ms);
        ended.liveBefore = LiveProcessesOf(ended.group, stopped);
      }
      asked = Clock::now();
      EndRunningGame();
    });
    RunCommand(c, WritesItsGroup() + command);
    ended.took = Clock::now() - asked;  // the window's thread has asked by the time the game ends
    window.join();
    return ended;
  }

  fs::path dir;
  Console c;
  Headless h;
};

TEST_F(GameGroupTest, EndingAGameEndsEveryProcessOfItsOwnGroupBeforeTheLauncherComesBack) {
  // The shell runs another one, which leaves a process in the background: with the shells and
  // the two sleeps, four processes.
  const Ended ended = RunAndEnd("sh -c 'sleep 300 & sleep 300'", 4);
  ASSERT_GT(ended.group, 0);
  EXPECT_NE(ended.group, getpgrp()) << "the game runs in a group of its own";
  EXPECT_EQ(ended.liveBefore, 4);
  EXPECT_EQ(LiveProcessesOf(ended.group), 0);
  EXPECT_FALSE(h.windowHidden);
  EXPECT_EQ(test_support::ReadScreenText(c, 1), std::string(80, ' '))
      << "a game the user ended gets no notice";
}

class IgnoringGameTest : public GameGroupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IgnoringGameTest, WhatIgnoresSigtermIsKilledThreeSecondsLater) {
  const Ended ended = RunAndEnd(GetParam(), 3);
  ASSERT_GT(ended.group, 0);
  EXPECT_GE(ended.liveBefore, 3);
  EXPECT_GE(ended.took, 3s) << "SIGKILL came before the game had its 3 seconds";
  EXPECT_EQ(LiveProcessesOf(ended.group), 0);
  EXPECT_EQ(test_support::ReadScreenText(c, 1), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Games, IgnoringGameTest,
                         ::testing::Values(
                             // The shell and its background child.
                             "trap '' TERM; sleep 300 & sleep 300",
                             // Only a background child: the shell ends at once.
                             "(trap '' TERM; sleep 300) & sleep 300"));

TEST_F(GameGroupTest, AStoppedGameTakesTheSigtermWhenItIsEnded) {
  // Stopped, it would take SIGTERM only once continued, and end by SIGKILL without its trap.
  const Ended ended = RunAndEnd("trap 'echo term > trapped; exit' TERM; kill -STOP $$", 1, true);
  EXPECT_EQ(ended.liveBefore, 1);
  EXPECT_EQ(ReadWhole(Path("trapped")), "term\n");
  EXPECT_EQ(LiveProcessesOf(ended.group), 0);
}

TEST_F(GameGroupTest, EndingWhenNoGameRunsDoesNothingAndDoesNotEndTheNextGame) {
  EndRunningGame();
  RunCommand(c, "true");
  EndRunningGame();
  RunCommand(c, "sleep 0.3; echo ran > '" + Path("out") + "'");
  EXPECT_EQ(ReadWhole(Path("out")), "ran\n");
}

// A launcher in a terminal of its own: `launcher` runs in a child whose controlling terminal is a
// new pseudo-terminal, `user` gets the terminal's other side. Returns the child's exit status, or
// -1 when it did not end in time (it is killed then).
int RunInTerminal(const std::function<int()>& launcher, const std::function<void(int)>& user) {
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return -2;
  if (child == 0) _exit(launcher());
  user(terminal);
  int status = 0;
  pid_t ended = 0;
  for (int tries = 0; tries < 2000 && ended == 0; ++tries) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(10ms);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(terminal);
  return ended == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads what the terminal shows until `text` has appeared (at most for `longest`).
bool ShowsText(int terminal, const std::string& text, Clock::duration longest = 10s) {
  std::string shown;
  const Clock::time_point until = Clock::now() + longest;
  while (shown.find(text) == std::string::npos && Clock::now() < until) {
    pollfd watched{terminal, POLLIN, 0};
    if (poll(&watched, 1, 100) <= 0) continue;
    char bytes[256];
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got <= 0) return false;
    shown.append(bytes, static_cast<size_t>(got));
  }
  return shown.find(text) != std::string::npos;
}

void Type(int terminal, const std::string& keys) {
  ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// What the launcher's side checks after the game, as exit statuses of the child.
enum TerminalCheck {
  kAllWell = 0,
  kTerminalNotBack = 10,
  kInterruptReachedLauncher = 11,
  kModesNotBack = 12,
  kGameLeft = 13,
};

// Runs the game as the launcher does, on a console of its own.
void RunGame(const std::string& command) {
  Console c;
  Headless h;
  AttachHeadless(c, h);
  RunCommand(c, command);
}

// Runs the game in the child as the launcher does, with the quit signals blocked as the window's
// program has them (so that one sent to the launcher would wait, pending, to be seen).
int LaunchFromTerminal(const std::string& command) {
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGINT);
  sigprocmask(SIG_BLOCK, &quit, nullptr);
  RunGame(command);
  std::puts("launcher back");
  std::fflush(stdout);
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return kTerminalNotBack;
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGINT) == 1 ? kInterruptReachedLauncher : kAllWell;
}

TEST_F(GameGroupTest, AGameStartedFromATerminalReadsALineTypedThere) {
  const std::string got = Path("got");
  const int status = RunInTerminal(
      [&] { return LaunchFromTerminal("echo ready; read line; echo \"$line\" > '" + got + "'"); },
      [](int terminal) {
        ASSERT_TRUE(ShowsText(terminal, "ready"));
        Type(terminal, "typed words\n");
      });
  EXPECT_EQ(status, kAllWell);
  EXPECT_EQ(ReadWhole(got), "typed words\n");
}

TEST_F(GameGroupTest, CtrlCTypedAtTheTerminalEndsTheGameAndNotTheLauncher) {
  const std::string after = Path("after");
  const int status = RunInTerminal(
      [&] { return LaunchFromTerminal("echo ready; sleep 300; echo on > '" + after + "'"); },
      [](int terminal) {
        ASSERT_TRUE(ShowsText(terminal, "ready"));
        // Again until the game has ended: one that comes while the shell starts the next
        // command is the shell's to lose.
        for (int tries = 0; tries < 100; ++tries) {
          Type(terminal, "\x03");
          if (ShowsText(terminal, "launcher back", 100ms)) break;
        }
      });
  EXPECT_EQ(status, kAllWell);
  EXPECT_FALSE(fs::exists(after)) << "the interrupt ended the whole game";
}

TEST_F(GameGroupTest, AGameStoppedByCtrlZGoesOnWithTheTerminal) {
  // The launcher offers no job control: the game would stay stopped behind the hidden window.
  const std::string got = Path("got");
  const int status = RunInTerminal(
      [&] { return LaunchFromTerminal("echo ready; read line; echo \"$line\" > '" + got + "'"); },
      [](int terminal) {
        ASSERT_TRUE(ShowsText(terminal, "ready"));
        Type(terminal, "\x1a");
        std::this_thread::sleep_for(300ms);
        Type(terminal, "after the stop\n");
      });
  EXPECT_EQ(status, kAllWell);
  EXPECT_EQ(ReadWhole(got), "after the stop\n");
}

TEST_F(GameGroupTest, ALauncherInTheTerminalsBackgroundLeavesTheTerminalToItsOwner) {
  // Started with & from a shell: the terminal is the shell's, and stays so during the game. The
  // game notes its own group and the terminal's foreground group.
  const std::string seen = Path("seen");
  const int status = RunInTerminal(
      [&] {
        const pid_t owner = getpgrp();
        const pid_t background = fork();
        if (background == 0) {
          setpgid(0, 0);
          RunGame("ps -o pgid=,tpgid= -p $$ > '" + seen + "'");
          _exit(0);
        }
        int ignored = 0;
        waitpid(background, &ignored, 0);
        return tcgetpgrp(STDIN_FILENO) == owner ? kAllWell : kTerminalNotBack;
      },
      [](int) {});
  EXPECT_EQ(status, kAllWell);
  std::istringstream groups(ReadWhole(seen));
  pid_t game = 0;
  pid_t foreground = 0;
  ASSERT_TRUE(groups >> game >> foreground);
  EXPECT_NE(foreground, game);
}

TEST_F(GameGroupTest, AGameInTheForegroundHasTheTerminalWhileItRuns) {
  const std::string seen = Path("seen");
  const int status = RunInTerminal(
      [&] { return LaunchFromTerminal("ps -o pgid=,tpgid= -p $$ > '" + seen + "'"); }, [](int) {});
  EXPECT_EQ(status, kAllWell);
  std::istringstream groups(ReadWhole(seen));
  pid_t game = 0;
  pid_t foreground = 0;
  ASSERT_TRUE(groups >> game >> foreground);
  EXPECT_EQ(foreground, game);
}

// A launcher whose game was stopped, and a quit asked for meanwhile: in the terminal's
// background (as `merry20 &` from a shell) the game that reads the terminal or changes its modes
// is stopped by the terminal, and the launcher cannot give it the terminal; in the foreground a
// game stopped by SIGSTOP. Nothing would resume either: the quit ends it.
struct StoppedGame {
  const char* command;
  bool inBackground;
};

class StoppedGameTest : public GameGroupTest, public ::testing::WithParamInterface<StoppedGame> {};

// Runs the game, asks the program to quit once a process of the game's group is stopped, and
// gives whether RunCommand came back with none of the group left.
int QuitWhileStopped(const std::string& command, const fs::path& groupFile) {
  Console c;
  Headless h;
  AttachHeadless(c, h);
  pid_t group = 0;
  std::jthread window([&] {
    group = GroupWrittenTo(groupFile);
    for (int tries = 0; tries < 500 && LiveProcessesOf(group, true) == 0; ++tries) {
      std::this_thread::sleep_for(10ms);
    }
    RequestQuit(c);
  });
  RunCommand(c, command);
  window.join();
  return group > 0 && LiveProcessesOf(group) == 0 ? kAllWell : kGameLeft;
}

TEST_P(StoppedGameTest, AQuitEndsTheGameAndTheLauncherComesBack) {
  const StoppedGame game = GetParam();
  const std::string command = WritesItsGroup() + game.command;
  const fs::path groupFile = Path("group");
  const int status = RunInTerminal(
      [&] {
        if (!game.inBackground) return QuitWhileStopped(command, groupFile);
        const pid_t background = fork();
        if (background == 0) {
          setpgid(0, 0);
          _exit(QuitWhileStopped(command, groupFile));
        }
        int ended = 0;
        waitpid(background, &ended, 0);
        return WIFEXITED(ended) ? WEXITSTATUS(ended) : kGameLeft;
      },
      [](int) {});
  EXPECT_EQ(status, kAllWell) << "-1: the launcher waited for the stopped game for good";
}

INSTANTIATE_TEST_SUITE_P(Games, StoppedGameTest,
                         ::testing::Values(StoppedGame{"read line", true},
                                           StoppedGame{"sh -c 'read line'; sleep 300", true},
                                           StoppedGame{"stty -echo; sleep 300", true},
                                           StoppedGame{"kill -STOP $$; sleep 300", false}));

TEST_F(GameGroupTest, AQuitLeavesAGameThatRunsToItsEnd) {
  // The game goes on, and the launcher waits for it as before.
  const std::string done = Path("done");
  const int status = RunInTerminal(
      [&] {
        Console console;
        Headless headless;
        AttachHeadless(console, headless);
        std::jthread window([&] {
          std::this_thread::sleep_for(200ms);
          RequestQuit(console);
        });
        RunCommand(console, "sleep 0.5; echo done > '" + done + "'");
        return kAllWell;
      },
      [](int) {});
  EXPECT_EQ(status, kAllWell);
  EXPECT_EQ(ReadWhole(done), "done\n");
}

// A game that leaves the terminal raw and silent and does not put it back: killed by itself, or
// by the launcher when asked to end it (SIGKILL, since it ignores SIGTERM) once it has noted its
// group, after the change.
struct RawGame {
  const char* before;
  const char* after;
  bool endedByLauncher;
};

class RawTerminalTest : public GameGroupTest, public ::testing::WithParamInterface<RawGame> {};

TEST_P(RawTerminalTest, TheTerminalsModesAreAsBeforeTheGame) {
  const RawGame game = GetParam();
  const fs::path groupFile = Path("group");
  const std::string command = game.before + WritesItsGroup() + game.after;
  const int status = RunInTerminal(
      [&] {
        termios before{};
        tcgetattr(STDIN_FILENO, &before);
        std::jthread window([&] {
          if (!game.endedByLauncher) return;
          if (GroupWrittenTo(groupFile) > 0) EndRunningGame();
        });
        RunGame(command);
        window.join();
        termios after{};
        tcgetattr(STDIN_FILENO, &after);
        const bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                          before.c_lflag == after.c_lflag && before.c_cflag == after.c_cflag;
        return same ? kAllWell : kModesNotBack;
      },
      [](int) {});
  EXPECT_EQ(status, kAllWell);
}

INSTANTIATE_TEST_SUITE_P(Games, RawTerminalTest,
                         ::testing::Values(RawGame{"stty raw -echo; ", "kill -KILL $$", false},
                                           RawGame{"trap '' TERM; stty raw -echo; ", "sleep 300",
                                                   true}));

// After the shell: what the game left keeps the launcher waiting while it is to be seen. The
// display is a stand-in that says the processes listed in `windowed` have windows.
std::atomic<int> windowedProcess{0};
int StandInWindows(void* /*context*/, const int* processes, size_t count) {
  const int windowed = windowedProcess.load();
  return std::find(processes, processes + count, windowed) != processes + count ? kWindowsSome
                                                                                : kWindowsNone;
}

bool Alive(pid_t pid) {
  char state = 0;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');
  if (name == std::string::npos || name + 2 >= text.size()) return false;
  state = text[name + 2];
  return state != 'Z' && state != 'X';
}

class LeftBehindTest : public GameGroupTest {
 protected:
  void WithStandInDisplay() {
    PlatformCallbacks callbacks = c.platform;
    callbacks.windowsOf = StandInWindows;
    AttachPlatform(c, callbacks);
  }
  // The process id the game wrote into `name`.
  pid_t Written(const char* name) { return GroupWrittenTo(Path(name)); }
};

TEST_F(LeftBehindTest, WhereTheDisplayCannotTellTheGamesGroupKeepsTheLauncherWaiting) {
  // The headless platform has no display: the background sleep is waited for.
  RunCommand(c, WritesItsGroup() + "sleep 0.6 & echo $! > bg");
  const pid_t background = Written("bg");
  ASSERT_GT(background, 0);
  EXPECT_FALSE(Alive(background)) << "the launcher came back while the game's group still ran";
}

TEST_F(LeftBehindTest, AWindowLeftBehindKeepsTheLauncherWaitingUntilItIsGone) {
  WithStandInDisplay();
  const fs::path bgFile = Path("bg");
  std::atomic<bool> back{false};
  std::jthread window([&] {
    const pid_t background = GroupWrittenTo(bgFile);
    windowedProcess.store(background);
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(back.load()) << "the launcher came back while the window was up";
    windowedProcess.store(0);  // the window closed; the process goes on
  });
  RunCommand(c, WritesItsGroup() + "sleep 30 & echo $! > bg");
  back.store(true);
  window.join();
  const pid_t background = Written("bg");
  EXPECT_TRUE(Alive(background)) << "what the game left without a window was ended";
  kill(background, SIGKILL);
}

TEST_F(LeftBehindTest, WhatIsLeftWithoutAWindowRunsOnAndIsReapedWhenItEnds) {
  WithStandInDisplay();
  // In a session of its own, and its parent gone: the launcher is its reaper.
  RunCommand(c, WritesItsGroup() + "setsid sh -c 'echo $$ > bg; exec sleep 2' &");
  const pid_t daemon = Written("bg");
  ASSERT_GT(daemon, 0);
  EXPECT_TRUE(Alive(daemon)) << "the launcher waited for a process without a window";
  std::this_thread::sleep_for(2500ms);
  ReapLeftBehind();
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(daemon))) << "left unreaped";
}

TEST_F(LeftBehindTest, EndingTheGameEndsWhatItStartedInOtherSessionsToo) {
  WithStandInDisplay();
  const fs::path bgFile = Path("bg");
  std::jthread window([&] {
    windowedProcess.store(GroupWrittenTo(bgFile));
    std::this_thread::sleep_for(300ms);
    EndRunningGame();
  });
  RunCommand(c, WritesItsGroup() + "setsid sh -c 'echo $$ > bg; exec sleep 300' &");
  window.join();
  windowedProcess.store(0);
  const pid_t daemon = Written("bg");
  for (int tries = 0; tries < 100 && Alive(daemon); ++tries) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Alive(daemon)) << "the game's window was left up";
}

TEST_F(LeftBehindTest, AQuitOnceTheShellHasEndedEndsTheWindowLeftUp) {
  WithStandInDisplay();
  const fs::path bgFile = Path("bg");
  std::jthread window([&] {
    windowedProcess.store(GroupWrittenTo(bgFile));
    std::this_thread::sleep_for(300ms);
    RequestQuit(c);
  });
  RunCommand(c, WritesItsGroup() + "sleep 300 & echo $! > bg");
  window.join();
  windowedProcess.store(0);
  const pid_t background = Written("bg");
  for (int tries = 0; tries < 100 && Alive(background); ++tries) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(Alive(background)) << "the quit left the game's window up";
}

}  // namespace

}  // namespace merry
