// The fatal signals: those by which a game fails of itself, named as the shells name them, and
// no name for the signals by which a user or the launcher ends a game.
#include <gtest/gtest.h>

#include <signal.h>

#include <string_view>

#include "host/host_system.h"

namespace merry {

namespace {

struct SignalCase {
  int signal;
  std::string_view name;  // empty: not a fatal signal
};

class FatalSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FatalSignalTest, IsNamedAsTheShellsNameIt) {
  EXPECT_EQ(FatalSignalName(GetParam().signal), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest,
                         ::testing::Values(SignalCase{SIGSEGV, "Segmentation fault"},
                                           SignalCase{SIGBUS, "Bus error"},
                                           SignalCase{SIGILL, "Illegal instruction"},
                                           SignalCase{SIGFPE, "Floating point exception"},
                                           SignalCase{SIGABRT, "Aborted"}, SignalCase{SIGTERM, ""},
                                           SignalCase{SIGKILL, ""}, SignalCase{SIGINT, ""},
                                           SignalCase{SIGHUP, ""}, SignalCase{0, ""}));

}  // namespace

}  // namespace merry
