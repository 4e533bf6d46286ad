// The removal of a game from a huge catalogue (1 GB by default, or the megabytes given as the
// first argument): its time and the launcher's peak memory against its figure at the menu.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void WriteHugeCatalogue(int64_t bytes) {
  std::string block;
  for (int n = 0; n < 100000; ++n) {
    std::string record = "Game " + std::to_string(n);
    record.resize(30, ' ');
    std::string path = "run" + std::to_string(n);
    path.resize(30, ' ');
    block += record + path;
  }
  std::ofstream out(kCatalogueFileName, std::ios::binary | std::ios::trunc);
  for (int64_t left = bytes / 60 * 60; left > 0;) {
    const int64_t now = std::min<int64_t>(left, static_cast<int64_t>(block.size()));
    out.write(block.data(), now);
    left -= now;
  }
}

}  // namespace

}  // namespace merry

int main(int argc, char** argv) {
  using namespace merry;
  const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
  std::string pattern = (std::filesystem::temp_directory_path() / "merry-bench.XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  std::filesystem::current_path(dir);
  WriteHugeCatalogue(megabytes << 20);
  std::fflush(stdout);
  // The launcher runs in a child of its own, so that its peak memory is its own.
  const pid_t child = fork();
  if (child == 0) {
    Console c;
    Headless h;
    AttachHeadless(c, h);
    Catalogue catalogue;
    SelectMode(c, 8, 1, 0);
    DrawMenuFrame(c);
    ListCatalogue(c, catalogue);
    CopyPage(c, 1, 0);
    SelectMode(c, 8, 0, 0);
    const long idle = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    RemoveGame(c, catalogue, 1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKilobytes();
    std::printf(
        "removal of game 1 from a %lld MB catalogue: %.2f s; peak memory %.1f MB, %.1f MB at the "
        "menu, %.1f MB above it (goal: under 32 MB above)\n",
        static_cast<long long>(megabytes), seconds, static_cast<double>(peak) / 1024.0,
        static_cast<double>(idle) / 1024.0, static_cast<double>(peak - idle) / 1024.0);
    std::fflush(stdout);
    _exit(CatalogueLength(c, catalogue) == ((megabytes << 20) / 60 - 1) * 60 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
