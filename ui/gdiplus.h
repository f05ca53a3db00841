// The one include for Win32 and the GDI+ wrapper classes in the UI kit.
//
// MinGW-w64's GDI+ headers need the COM declarations of objidl.h, which
// WIN32_LEAN_AND_MEAN leaves out of windows.h.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
