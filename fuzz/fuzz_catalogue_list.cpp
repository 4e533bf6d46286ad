// Any bytes as the catalogue file: the listing counts, draws and leaves the file as the rules of
// the list say. The empty input stands for a missing file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_catalogue_list.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace merry;
  fuzz_catalogue::MakePathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace merry;
  fuzz_catalogue::EnterPrivateDirectory();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string broken = fuzz_catalogue::CheckListing(bytes, size == 0);
  if (!broken.empty()) {
    std::fprintf(stderr, "catalogue listing: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
