// The folder that holds the running program, named byte for byte as the file system names it.
#pragma once

#include <string>

namespace kodarashi {

// No separator at its end (but for the root itself). A folder whose name is not valid UTF-8
// keeps its bytes: a text conversion would replace them and the tunes beside the program
// would never be found. Call after QApplication exists (its answer is the fallback).
std::string ProgramDirectory();

}  // namespace kodarashi
