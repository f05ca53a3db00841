/*
 * Hands the VELLBROOK_VERSION string to callers through one plain function.
 */
#include "app/app_version.h"

namespace vb {

const char* ProgramVersion() { return VELLBROOK_VERSION; }

}  // namespace vb
