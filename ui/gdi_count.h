// The number of GDI objects the process holds, for the checks and
// benchmarks that look for leaks: the system's count, or, where the system
// keeps none (Wine), the live entries of the process's GDI handle table.
#pragma once

#include <windows.h>

namespace vb {

inline int GdiObjectCount() {
  if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); count > 0) return int(count);
  int live = 0;
  for (ULONG_PTR index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
  }
  return live;
}

}  // namespace vb
