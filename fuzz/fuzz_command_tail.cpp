// Any bytes as the command tail: start-up reads and splits them without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace merry;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const TailChoice choice = ExamineCommandTail(raw);
  if (choice.options.backgroundStyle < 0 || choice.options.backgroundStyle > 10) __builtin_trap();
  if (choice.options.musicOn != 0 && choice.options.musicOn != 1) __builtin_trap();
  std::string slots[kWordSlots];
  SplitWords(ReadCommandTail(raw), ", ", slots, 1, kWordSlots);
  return 0;
}
