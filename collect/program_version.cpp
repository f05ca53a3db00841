/*
 * Hands out VELLBROOK_VERSION, which the build has to define as a string.
 */
#include "collect/program_version.h"

namespace vb {

const char* ProgramVersion() { return VELLBROOK_VERSION; }

}  // namespace vb
