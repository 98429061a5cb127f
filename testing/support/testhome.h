#pragma once
#include <filesystem>

namespace fwtest {

// Points HOME and the XDG folders at a fresh temporary folder, so that no
// test reads or writes the real user's files. Returns that folder.
std::filesystem::path isolateHome();

// The folder made by isolateHome().
std::filesystem::path testHome();

// Removes the folder made by isolateHome().
void removeHome();

// A fresh, empty folder below the test home.
std::filesystem::path freshDir(const char* prefix = "t");

}  // namespace fwtest
