// merry_restart_probe: starts itself again once, through RestartProgram and the re-execution the
// launcher's window uses, and notes every run's arguments and working directory in a record.
// Usage: merry_restart_probe RECORD [WORD...]
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/run_start.h"
#include "platform/headless/headless.h"

int main(int argc, char** argv) {
  using namespace merry;
  RememberOwnExecutable();
  if (argc < 2) return 2;
  const std::vector<std::string> args(argv, argv + argc);
  const std::string& record = args[1];
  int runsBefore = 0;
  {
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) ++runsBefore;
  }
  {
    char cwd[4096] = {};
    std::ofstream out(record, std::ios::app);
    out << "run";
    for (const std::string& arg : args) out << '\t' << arg;
    out << "\tcwd=" << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << '\n';
  }
  if (runsBefore > 0) return 0;

  Console c;
  c.arguments.assign(args.begin() + 1, args.end());
  Headless h;
  const HeadlessResult result = RunHeadless(c, h, [](Console& con) { RestartProgram(con); });
  if (result.restartRequested) ReExecuteSelf(args);
  return result.status == 0 ? 3 : result.status;
}
