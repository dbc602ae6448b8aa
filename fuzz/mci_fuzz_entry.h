// One fuzz input through the media-command layer: the body shared by the fuzzer and its replay test.
#pragma once

#include <span>
#include <string>

namespace kodarashi::fuzz {

// The input is a command text, then (after the first line feed, if any) the
// bytes of the file the command names. The bytes are written where the command
// will look for them inside a private folder, the pure functions are checked
// against the documented grammar, and a FluidMci with nothing to sound with
// answers the command. Returns an empty string when everything held, else
// what broke; crashes, leaks and undefined behaviour are left to the sanitizers.
std::string RunMciInput(std::span<const unsigned char> input);

}  // namespace kodarashi::fuzz
