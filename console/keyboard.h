// The keyboard: the type-ahead buffer filled by the platform, key reads with and without waiting,
// and the prompted line input.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

struct Console;

// Keys the program compares with, as key texts.
inline const std::string kKeyEsc{"\x1b"};
inline const std::string kKeyEnter{"\r"};
inline const std::string kKeyBackspace{"\b"};
inline const std::string kKeyLeft{std::string{'\0'} + 'K'};   // scan code 75
inline const std::string kKeyRight{std::string{'\0'} + 'M'};  // scan code 77
inline const std::string kKeyUp{std::string{'\0'} + 'H'};     // scan code 72
inline const std::string kKeyDown{std::string{'\0'} + 'P'};   // scan code 80

inline constexpr size_t kTypeAheadSize = 15;

// Shared between the program and the platform's key delivery: guarded by the console's lock.
struct Keyboard {
  std::deque<std::string> typeAhead;
};

// With the console's lock held; a full buffer drops the key.
void PushKey(Keyboard& k, std::string keyText);

std::string ReadKey(Console& c);
// Waits until a key is in the type-ahead buffer, and leaves it there.
void WaitForKey(Console& c);
// Waits for the next key without spinning (the wait lets the time base run and shows the frame)
// and gives its whole text: an extended key is its zero character and its scan code.
std::string WaitForKeyText(Console& c);
// The same, cut to the first character: an extended key gives its zero character alone.
std::string WaitKey(Console& c);

// `text` with the letters a-z in upper case and every other byte as it is: how answers, key
// commands and start-up words are compared.
std::string UpperCaseLetters(std::string_view text);
std::string PromptLine(Console& c, std::string_view prompt);
