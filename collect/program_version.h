// The program's name and version, shared by the window program and the
// console twin. The version is the build's project version, the same
// number the program files' version fields and the installer carry.
#pragma once

#include <string>

namespace vb {

inline constexpr char kProgramName[] = "Vellbrook";
const char* ProgramVersion();  // "major.minor.patch"

// "Vellbrook 0.1.0": the answer to --version and the tray icons' tip.
std::string ProgramVersionText();

}  // namespace vb
