// The listing of any catalogue file, checked against the rules of the list: shared by the
// catalogue-list fuzz target and the regression tests that replay what it found.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "console/glyphs.h"
#include "platform/headless/headless.h"

namespace merry {

// The harness's own checks are no paths for the fuzzer to explore, and tracing them costs runs.
#if defined(__clang__)
#define MERRY_NOT_EXPLORED __attribute__((no_sanitize("coverage")))
#else
#define MERRY_NOT_EXPLORED
#endif

namespace fuzz_catalogue {

// The catalogue lives in the current directory, which each fuzzing process leaves for one of its
// own. Paths on the command line (corpus directories, inputs, the artefact prefix) are made
// absolute before that, so that they still name what the user meant; crash reports go to the
// directory the fuzzer was started in.
inline void MakePathsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  const std::filesystem::path start = std::filesystem::current_path();
  bool artefactPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && !arg.empty() && arg[0] != '-') {
      arg = (start / arg).string();
    } else {
      for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
        if (arg.compare(0, flag.size(), flag) == 0 && arg.size() > flag.size()) {
          arg = std::string(flag) + (start / arg.substr(flag.size())).string();
          artefactPrefix = true;
        }
      }
    }
    arguments.push_back(arg);
  }
  if (!artefactPrefix) arguments.push_back("-artifact_prefix=" + start.string() + "/");
  pointers.reserve(arguments.size() + 1);
  for (std::string& arg : arguments) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
}

// Moves into a fresh directory of this process's own on its first input, and removes it at the
// end. Not at start-up: a process that only runs others (-jobs, -fork) keeps their logs where
// the user looks for them.
inline void EnterPrivateDirectory() {
  static std::string directory;
  if (!directory.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "merry-fuzz.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("a private directory for the catalogue");
    std::abort();
  }
  directory = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(directory, ignored);
  });
}

inline bool WriteWholeFile(const char* name, std::string_view bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == bytes.size();
}

// The whole file, or nothing with `exists` false when there is none.
inline std::string ReadWholeFile(const char* name, bool* exists = nullptr) {
  std::string bytes;
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (exists != nullptr) *exists = fd >= 0;
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

// The record count of a file of `length` bytes, worked out in whole numbers: length / 60
// rounded to the nearest, halves to the even neighbour.
MERRY_NOT_EXPLORED inline int64_t RoundedRecordCount(uint64_t length) {
  const uint64_t whole = length / 60;
  const uint64_t rest = length % 60;
  if (rest > 30 || (rest == 30 && whole % 2 == 1)) return static_cast<int64_t>(whole + 1);
  return static_cast<int64_t>(whole);
}

// Record `number` (from 1) of the file's bytes; bytes beyond the end are zeros.
MERRY_NOT_EXPLORED inline std::string RecordOf(std::string_view bytes, int64_t number) {
  std::string record(kRecordLength, '\0');
  const uint64_t start = static_cast<uint64_t>(number - 1) * kRecordLength;
  if (start < bytes.size()) {
    const size_t take = std::min<size_t>(kRecordLength, bytes.size() - start);
    record.replace(0, take, bytes.substr(start, take));
  }
  return record;
}

// Codes that move the text position or clear the screen instead of showing a glyph.
MERRY_NOT_EXPLORED inline bool MovesText(unsigned char code) {
  return code == 7 || code == 9 || code == 10 || code == 11 || code == 12 || code == 13 ||
         (code >= 28 && code <= 31);
}

// Paints `text` from (row, column) in `colour` as the list shows it: one 8x8 glyph a cell.
MERRY_NOT_EXPLORED inline void PaintText(std::vector<uint8_t>& page, int row, int column,
                                         std::string_view text, uint8_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    const int left = (column - 1 + static_cast<int>(i)) * 8;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool ink = (kGlyphs8x8[code][y] & (0x80 >> x)) != 0;
        page[static_cast<size_t>(((row - 1) * 8 + y) * 640 + left + x)] = ink ? colour : 0;
      }
    }
  }
}

// Lists `bytes` as "MERRYMKR.DAT" in the current directory (no file at all when `missing`) on a
// console drawing on page 1 of mode 8 as start-up does, and checks the listing. Gives the rule
// that was broken, or "" when all held.
MERRY_NOT_EXPLORED inline std::string CheckListing(std::string_view bytes, bool missing) {
  if (missing) {
    unlink(kCatalogueFileName);
  } else if (!WriteWholeFile(kCatalogueFileName, bytes)) {
    return "could not write the catalogue file";
  }
  Console c;
  Headless h;
  AttachHeadless(c, h);
  h.untilPeriod = SecondsToPeriods(3600);
  SelectMode(c, 8, 1, 0);
  SetTextGrid(c, 80, 25);
  const int colourBefore = c.display.textColour;
  Catalogue catalogue;
  try {
    ListCatalogue(c, catalogue);
  } catch (const BasicError& error) {
    return "the listing raised error " + std::to_string(error.number) + " in " + error.where;
  } catch (const StopRun&) {
    return "the listing did not end";
  }

  const int64_t count = RoundedRecordCount(bytes.size());
  if (catalogue.gameCount != count) {
    return "gameCount " + std::to_string(catalogue.gameCount) + " for " +
           std::to_string(bytes.size()) + " bytes, expected " + std::to_string(count);
  }
  if (catalogue.file.fd < 0) return "the listing did not leave the file open";
  bool exists = false;
  if (ReadWholeFile(kCatalogueFileName, &exists) != bytes || !exists) {
    return "the listing changed the catalogue file";
  }

  // What the list must show: entries 1 to 12 whose name does not begin with a zero character.
  std::array<bool, 256> listedColour{};
  listedColour[0] = true;
  int lastColour = colourBefore;
  bool plainNames = true;
  std::vector<uint8_t> expected(640 * 200, 0);
  for (int64_t n = 1; n <= std::min<int64_t>(count, kMaxGames); ++n) {
    const std::string record = RecordOf(bytes, n);
    if (record[0] == '\0') continue;
    const auto colour = static_cast<uint8_t>(n + 1);
    listedColour[colour] = true;
    lastColour = colour;
    const std::string_view name(record.data(), kFieldLength);
    for (char ch : name) plainNames = plainNames && !MovesText(static_cast<unsigned char>(ch));
    const int row = 5 + 2 * static_cast<int>((n - 1) % 6);
    const int column = n <= 6 ? 3 : 42;
    PaintText(expected, row, column, " " + std::to_string(n) + " .) " + std::string(name), colour);
  }
  if (c.display.textColour != lastColour) {
    return "text colour " + std::to_string(c.display.textColour) + " after the listing, expected " +
           std::to_string(lastColour);
  }
  // Whole pages are compared as bytes: a pixel loop would cost the fuzzer most of its runs.
  const std::vector<uint8_t>& drawn = c.display.pages[1];
  if (c.display.pages[0] != std::vector<uint8_t>(drawn.size(), 0)) {
    return "the listing drew on the shown page";
  }
  if (plainNames) return drawn == expected ? "" : "the list is not drawn as its entries say";
  // Names with control codes draw elsewhere, but only ever in the colours of listed entries.
  for (uint8_t pixel : drawn) {
    if (!listedColour[pixel]) {
      return "colour " + std::to_string(pixel) + " drawn: an entry that is not listed showed";
    }
  }
  return "";
}

}  // namespace fuzz_catalogue

}  // namespace merry
