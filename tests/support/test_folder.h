// A temporary folder of a test's own, and child processes that work in it. Tests never change the
// working folder of the test process: they name their files by absolute paths in the folder, and
// what has to run in a working folder (the launcher, the shell commands of its games) runs in a
// forked child that enters the folder itself.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace merry {

namespace test_support {

// A fresh folder of its own (so tests in parallel processes never share one), removed with the
// object, and an open descriptor of it for routines that take a folder that way.
class TempDirectory {
 public:
  explicit TempDirectory(std::string_view prefix = "merry-cat") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder: " << pattern;
    path_ = pattern;
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~TempDirectory() {
    std::error_code ignored;
    close(fd_);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The absolute path of `name` in the folder.
  std::filesystem::path Here(const std::filesystem::path& name) const { return path_ / name; }
  int fd() const { return fd_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// What a child run gave: its exit status (or -signal) and what it wrote to standard error.
struct ChildRun {
  int status = 0;
  std::string errors;
};

// The exit status of a child whose body ended in an exception.
constexpr int kExceptionInChild = 123;

// Runs `body` in a child process whose standard error is collected; `body` gives the exit status.
inline ChildRun RunInChild(const std::function<int()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1000, "no pipe"};
  fflush(nullptr);  // nothing buffered before the fork is written twice
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[1]);
    // Whatever happens, the child ends here: it never goes on with the tests of its parent.
    int status = kExceptionInChild;
    try {
      status = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "an exception ended the child: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "an exception ended the child\n");
    }
    fflush(nullptr);
    _exit(status);
  }
  close(pipeEnds[1]);
  ChildRun run;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    run.errors.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

// The exit status of a child that could not enter its folder.
constexpr int kFolderNotEntered = 125;

// In a forked child only: works in `folder` from now on, or ends the child.
inline void EnterFolderInChild(const std::filesystem::path& folder) {
  if (chdir(folder.c_str()) != 0) _exit(kFolderNotEntered);
}

// Runs `body` in a child process working in `folder`: its exit status, as RunInChild.
inline ChildRun RunInFolder(const std::filesystem::path& folder, const std::function<int()>& body) {
  return RunInChild([&] {
    EnterFolderInChild(folder);
    return body();
  });
}

// Runs the checks of `checks` in a child process working in `folder`. The child reports its
// failed checks as any test does, and any of them fails the test here.
inline void CheckInFolder(const std::filesystem::path& folder,
                          const std::function<void()>& checks) {
  const ChildRun run = RunInFolder(folder, [&] {
    try {
      checks();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "C++ exception with description \"" << e.what() << "\" thrown in the checks";
    } catch (...) {
      ADD_FAILURE() << "Unknown C++ exception thrown in the checks";
    }
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(run.status, 0) << "checks failed in the child working in " << folder << "\n"
                           << run.errors;
}

}  // namespace test_support

}  // namespace merry
