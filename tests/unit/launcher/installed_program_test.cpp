// The installed program carries none of the calls that only the headless platform and the tests
// use: the sound log and its playback, the looks into a wait, the catalogue's bare record write.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace merry {

namespace installed_program_test {
namespace {

std::string ProgramBytes() {
  std::ifstream in(MERRY_BINARY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InstalledProgram, CarriesNoTestOnlyCode) {
  const std::string program = ProgramBytes();
  ASSERT_FALSE(program.empty()) << MERRY_BINARY;
  // The names are looked for in the symbol table: a stripped build has none to look in.
  if (program.find("AttachPlatform") == std::string::npos) GTEST_SKIP() << "a stripped build";
  for (const char* name : {"StartSoundLog", "RenderSoundLog", "LogPlayback", "WaitingForOutside",
                           "WakeUpsAtDeadline", "WriteRecord"}) {
    EXPECT_EQ(program.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace installed_program_test

}  // namespace merry
