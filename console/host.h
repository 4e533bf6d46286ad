// The host: time of day, random numbers, running a command through the shell, starting the
// launcher again, ending the program, and the host's file errors as error numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merry {

struct Console;

float SecondsSinceMidnight(Console& c);
void SeedRandom(Console& c, double seed);
float RandomNumber(Console& c);

// The longest command text RunCommand takes.
inline constexpr size_t kLongestCommand = 124;

// Runs the text through the host's shell, as one operand, and waits until the game is over: the
// shell has ended and nothing it started has a window on the display or the terminal (where the
// display cannot tell, nothing of its process group is left); the empty text runs the shell
// interactively. The launcher's window is hidden meanwhile and the speaker silenced; a game
// started without a terminal that shows no window gets the window back a few seconds on, with
// a text screen that offers Esc to end it.
// The command's exit status is its own business, except when the shell says it could not run
// the command at all, or the command crashed (ended by a signal such as a segmentation fault, not
// one by which a user ends a program), or it failed at once (a status other than 0 within two
// seconds of its start, the game not seen after its shell): then the text screen names the
// command and the reason, with the game's last lines on its standard error for a failure at once
// where the launcher saw them (its own standard error is not a terminal), and a key is waited
// for.
void RunCommand(Console& c, std::string_view command);
// Ends the game RunCommand is waiting for, with everything it started: SIGTERM to each of its
// processes, SIGKILL to those still there 3 seconds later. RunCommand returns once all of them
// are gone, with no notice, and the launcher comes back as after any game. Returns at once and
// does nothing when no game runs; meant for the window's thread (a hotkey), safe on any thread.
void EndRunningGame();
// The display is gone: ends the running game as the loss of its terminal would (SIGHUP to each
// of its processes, SIGKILL to those still there 3 seconds later) and returns once none of them
// is left. Returns at once when no game runs. Any thread but the program's.
void EndRunningGameAsDisplayLost();
// A quit was asked for. A game still able to go on is left to end (the launcher then ends
// instead of starting again); one that is stopped, as a game that reads the terminal is while
// the launcher runs in a shell's background and cannot give it the terminal, is ended as by
// EndRunningGame. Safe on any thread.
void TellRunningGameOfQuit();
// Collects the processes games left behind (the launcher is their subreaper) that have ended,
// never the shell of the game that runs. Any thread.
void ReapLeftBehind();
// Winds the program down and asks the platform to start the launcher's own executable afresh
// with the same arguments (RestartRequest). A quit asked for meanwhile (the window closed, the
// launcher told to stop while a game ran) ends the program with status 0 instead. Returns only
// when the executable cannot be started and an error trap resumed after the error 53 it raised.
void RestartProgram(Console& c);
[[noreturn]] void EndProgram(Console& c);

// The error number of a failed file operation, from the host's errno value.
int FileErrorNumber(int errnoValue);

// Replaces the process by a new run of its own executable with these arguments (`argv[0]`
// first), in the same working directory. Used by the platform once it has wound itself down
// after a RestartRequest. When that fails it reports "File not found" and exits with 255.
[[noreturn]] void ReExecuteSelf(const std::vector<std::string>& argv);

}  // namespace merry
