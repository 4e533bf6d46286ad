// The launcher's own flags (--help, --version, --fullscreen, the folder to work in), taken off
// the arguments before the command tail is read.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  bool help = false;
  bool version = false;
  bool fullScreen = false;
  // The folders of --directory / -C, entered in this order before anything else.
  std::vector<std::string> directories;
  bool userFolder = false;  // --user-folder: the launcher's folder in the user's data folder
  std::string error;        // a flag without its value
  std::vector<std::string> tailWords;  // what is left: the command tail, word by word
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// The words joined by single blanks, as the command tail the program reads.
std::string JoinCommandTail(const std::vector<std::string>& words);

// The launcher's folder for a user: $XDG_DATA_HOME/merrymakers, or with XDG_DATA_HOME unset,
// empty or relative, ~/.local/share/merrymakers. Empty when neither variable gives a place.
std::string UserFolder(const char* xdgDataHome, const char* home);

// Makes the folder the line names the current one (the user folder is created when missing).
// Gives false and the reason when a folder cannot be entered.
bool EnterFolders(const CommandLine& line, std::string& failure);

// The arguments (argv[0] first) for the launcher's start after a game: the same, without the
// folder flags. The new run inherits the folder this one works in, so a relative folder is not
// entered twice.
std::vector<std::string> RestartArguments(const std::vector<std::string>& argv);

extern const char* const kUsageText;
