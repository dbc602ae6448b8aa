// One fuzz input through the soundfont reader: the body shared by the fuzzer and its replay test.
#pragma once

#include <span>
#include <string>

namespace kodarashi::fuzz {

// The input is a soundfont file. It is written to a private folder and read as the media layer
// reads one; where the reader takes it, the cut a tune would load and the whole file are read
// back through it and the cut must be a soundfont the reader takes in its turn. Returns an
// empty string when everything held, else what broke; crashes, leaks and undefined behaviour
// are left to the sanitizers.
std::string RunSoundfontInput(std::span<const unsigned char> input);

}  // namespace kodarashi::fuzz
