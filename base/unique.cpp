/*
 * Defines the Win32 closers that Unique calls to release kernel handles.
 */
#include "base/unique.h"

#include <windows.h>

namespace vb {

bool CloseKernelHandle::operator()(void* handle) const { return CloseHandle(handle) != 0; }

void* CloseFileHandle::Invalid() { return INVALID_HANDLE_VALUE; }

}  // namespace vb
