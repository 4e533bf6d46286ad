// The launcher's descendants, read from /proc. The launcher is a child subreaper: what a game
// leaves behind (a window started with `&`, a daemon of its own session) is handed to it when
// its parent ends, not to init, so it stays among the descendants whatever its group or session,
// and the launcher reaps it when it ends.
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/host_system.h"

namespace merry {

namespace {

struct StatLine {
  pid_t parent = 0;
  pid_t group = 0;
  char state = 0;
};

bool ReadStat(const char* pid, StatLine& line) {
  const std::string path = std::string("/proc/") + pid + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char stat[512] = {};
  const ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return false;
  // "PID (NAME) STATE PPID PGRP ...": the name may hold anything, also blanks and parentheses.
  const char* afterName = std::strrchr(stat, ')');
  int parent = 0;
  int group = 0;
  if (afterName == nullptr ||
      std::sscanf(afterName + 1, " %c %d %d", &line.state, &parent, &group) != 3) {
    return false;
  }
  line.parent = parent;
  line.group = group;
  return true;
}

// Children the launcher does not collect itself: the shell RunShellAndWait waits for.
std::mutex reaping;
pid_t keptChild = 0;  // guarded by `reaping`; -1 while a spawn is under way

}  // namespace

void BecomeSubreaper() {
  // Kept across the restart's execve; refused only by kernels older than 3.4.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

namespace {

// The children of `pid`, from the children list of each of its threads; false when the system
// keeps no such lists (a kernel built without them).
bool ChildrenOf(pid_t pid, std::vector<pid_t>& children) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* threads = opendir(tasks.c_str());
  if (threads == nullptr) return errno != ENOENT || pid != getpid();
  bool listed = false;
  while (const dirent* thread = readdir(threads)) {
    if (thread->d_name[0] < '1' || thread->d_name[0] > '9') continue;
    const std::string path = tasks + "/" + thread->d_name + "/children";
    FILE* list = std::fopen(path.c_str(), "re");
    if (list == nullptr) continue;
    listed = true;
    int child = 0;
    while (std::fscanf(list, "%d", &child) == 1) children.push_back(child);
    std::fclose(list);
  }
  closedir(threads);
  return listed || pid != getpid();
}

// Every process's parent read from /proc, for a system without children lists.
std::vector<Descendant> DescendantsByScan() {
  std::unordered_map<pid_t, StatLine> all;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return {};
  while (const dirent* entry = readdir(processes)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    StatLine line;
    if (ReadStat(entry->d_name, line)) all[static_cast<pid_t>(std::atoi(entry->d_name))] = line;
  }
  closedir(processes);
  const pid_t self = getpid();
  std::unordered_map<pid_t, bool> below;  // whether the process descends from the launcher
  std::vector<Descendant> found;
  for (const auto& [pid, line] : all) {
    if (line.state == 'Z' || line.state == 'X' || pid == self) continue;
    pid_t at = line.parent;
    bool descends = false;
    // The chain of parents, at most as long as there are processes (a chain read while it
    // changes may be broken, never endless).
    for (size_t steps = 0; steps <= all.size(); ++steps) {
      if (at == self) {
        descends = true;
        break;
      }
      if (const auto known = below.find(at); known != below.end()) {
        descends = known->second;
        break;
      }
      const auto parent = all.find(at);
      if (parent == all.end() || at <= 1) break;
      at = parent->second.parent;
    }
    below[pid] = descends;
    if (descends) found.push_back(Descendant{pid, line.group});
  }
  return found;
}

}  // namespace

std::vector<Descendant> LiveDescendants() {
  // Walked down from the launcher: a few files for a few processes, where a scan of /proc reads
  // one for every process of the machine.
  std::vector<pid_t> waiting;
  if (!ChildrenOf(getpid(), waiting)) return DescendantsByScan();
  std::vector<Descendant> found;
  // A process listed twice (a list read while it changes) is looked at once.
  std::unordered_map<pid_t, bool> seen;
  while (!waiting.empty() && seen.size() < 100000) {
    const pid_t pid = waiting.back();
    waiting.pop_back();
    if (!seen.emplace(pid, true).second) continue;
    StatLine line;
    if (!ReadStat(std::to_string(pid).c_str(), line)) continue;
    if (line.state != 'Z' && line.state != 'X') found.push_back(Descendant{pid, line.group});
    ChildrenOf(pid, waiting);
  }
  return found;
}

void KeepChildForItsWaiter(pid_t child) {
  std::lock_guard<std::mutex> held(reaping);
  keptChild = child;
}

void ReapEndedChildren() {
  std::lock_guard<std::mutex> held(reaping);
  for (;;) {
    siginfo_t ended{};
    // Looked at first and left in place, so that the shell's status stays for its waiter.
    if (waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0) return;
    if (keptChild < 0 || ended.si_pid == keptChild) return;
    int status = 0;
    waitpid(ended.si_pid, &status, WNOHANG);
  }
}

}  // namespace merry
