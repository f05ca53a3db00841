#include "base/unique.h"

#include <windows.h>

namespace vb {

KeepLastError::KeepLastError() : code_(GetLastError()) {}
KeepLastError::~KeepLastError() { SetLastError(code_); }

bool CloseKernelHandle::operator()(void* handle) const { return CloseHandle(handle) != 0; }

void* CloseFileHandle::Invalid() { return INVALID_HANDLE_VALUE; }

}  // namespace vb
