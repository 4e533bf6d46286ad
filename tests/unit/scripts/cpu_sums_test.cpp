// The benchmarks' sums over a process's threads (scripts/lib_cpu_sums.sh) stay exact past 2^31:
// a long-lived X server has spent more than 2^31 ns of CPU, which awk's %d printed as
// 2147483647 and its print as 3e+09.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace merry::cpu_sums_test {
namespace {

namespace fs = std::filesystem;

const fs::path kLibrary = fs::path(__FILE__).parent_path() / "../../../scripts/lib_cpu_sums.sh";

// What `call` (a routine of the library and its words) prints, run by bash.
std::string Bash(const std::string& call) {
  const std::string command = "bash -c 'source \"" + kLibrary.string() + "\" && " + call + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  return out;
}

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

TEST(CpuSums, AddUpPast2To31ThreadsThatMayHaveEnded) {
  const test_support::TempDirectory dir("merry-sums");
  // Two threads' schedstat lines: nanoseconds on a CPU, waiting, time slices.
  Write(dir.Here("one"), "3000000000 120 5\n");
  Write(dir.Here("two"), "2147483648 30 1\n");
  const std::string gone = dir.Here("ended").string();  // a thread that ended meanwhile
  EXPECT_EQ(Bash("sum_first_numbers " + dir.Here("one").string() + " " + gone + " " +
                 dir.Here("two").string()),
            "5147483648\n");
  EXPECT_EQ(Bash("sum_first_numbers " + gone), "0\n");

  Write(dir.Here("status1"),
        "Name:\tmerry20\nvoluntary_ctxt_switches:\t4294967296\nnonvoluntary_ctxt_switches:\t7\n");
  Write(dir.Here("status2"), "voluntary_ctxt_switches:\t5\n");
  EXPECT_EQ(Bash("sum_status_field voluntary_ctxt_switches " + dir.Here("status1").string() + " " +
                 gone + " " + dir.Here("status2").string()),
            "4294967301\n");
}

TEST(CpuSums, OfARunningProcessAreWholeNumbers) {
  const std::string pid = std::to_string(getpid());
  for (const char* call : {"cpu_ns ", "voluntary_switches "}) {
    const std::string sum = Bash(call + pid);
    EXPECT_FALSE(sum.empty()) << call;
    EXPECT_EQ(sum.find_first_not_of("0123456789\n"), std::string::npos) << call << sum;
    EXPECT_NE(sum, "0\n") << call << ": this process has run and slept";
  }
}

}  // namespace
}  // namespace merry::cpu_sums_test
