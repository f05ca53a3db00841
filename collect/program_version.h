// The program's name and version, shared by the window program and the
// console twin.
#pragma once

namespace vb {

inline constexpr char kProgramName[] = "Vellbrook";
const char* ProgramVersion();  // "major.minor.patch"

}  // namespace vb
