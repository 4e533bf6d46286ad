// The tests leave nothing in the folder the test program was started from: what a test writes
// goes into a folder of its own (tests/support/test_folder.h). A game's command run in the wrong
// folder once left its files (`g`, `ran2`) at the top of the source tree, where the program had
// been started by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

namespace merry::working_folder_guard {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    names.insert(entry->path().filename().string());
  }
  return names;
}

class WorkingFolderGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    std::error_code error;
    folder_ = fs::current_path(error);
    before_ = NamesIn(folder_);
  }
  void TearDown() override {
    const std::set<std::string> after = NamesIn(folder_);
    std::set<std::string> left;
    std::set_difference(after.begin(), after.end(), before_.begin(), before_.end(),
                        std::inserter(left, left.begin()));
    for (const std::string& name : left) {
      ADD_FAILURE() << "a test left " << name << " in the folder the tests were started from, "
                    << folder_;
    }
  }

 private:
  fs::path folder_;
  std::set<std::string> before_;
};

// Owned and deleted by GoogleTest.
[[maybe_unused]] ::testing::Environment* const kGuard =
    ::testing::AddGlobalTestEnvironment(new WorkingFolderGuard);

}  // namespace
}  // namespace merry::working_folder_guard
