#include "collect/program_version.h"

namespace vb {

const char* ProgramVersion() { return VELLBROOK_VERSION; }

std::string ProgramVersionText() { return std::string(kProgramName) + " " + ProgramVersion(); }

}  // namespace vb
