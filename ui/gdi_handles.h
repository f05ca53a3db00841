// The owners of the GDI, COM, icon, memory and window handles the kit
// holds (each a Unique of base/unique.h with its closer), so every one is
// released exactly once by its owner's destructor; the DC of a window,
// which needs its window to be released, has an owner of its own, and
// SelectScope puts a DC's previous object back when its scope ends.
#pragma once

#include <utility>

#include "base/unique.h"
#include "ui/gdiplus.h"

namespace vb {

// A GDI object (region, bitmap, brush, font), deleted with DeleteObject.
struct CloseGdiObject {
  bool operator()(HGDIOBJ object) const { return DeleteObject(object) != 0; }
};
using UniqueRegion = Unique<HRGN, CloseGdiObject>;
using UniqueBitmap = Unique<HBITMAP, CloseGdiObject>;
using UniqueBrush = Unique<HBRUSH, CloseGdiObject>;
using UniqueFont = Unique<HFONT, CloseGdiObject>;

// A memory DC of CreateCompatibleDC, deleted with DeleteDC.
struct CloseDc {
  bool operator()(HDC dc) const { return DeleteDC(dc) != 0; }
};
using UniqueDc = Unique<HDC, CloseDc>;

struct CloseIcon {
  bool operator()(HICON icon) const { return DestroyIcon(icon) != 0; }
};
using UniqueIcon = Unique<HICON, CloseIcon>;

// A COM reference, given up with Release.
struct CloseComReference {
  bool operator()(IUnknown* object) const {
    object->Release();
    return true;
  }
};
template <class T>
using ComRef = Unique<T*, CloseComReference>;

// A block of GlobalAlloc, freed unless it was handed to the system (release).
struct CloseGlobal {
  bool operator()(HGLOBAL block) const { return GlobalFree(block) == nullptr; }
};
using UniqueGlobal = Unique<HGLOBAL, CloseGlobal>;

// A window of the kit's own (a tooltip), destroyed with its owner.
struct CloseWindow {
  bool operator()(HWND window) const { return DestroyWindow(window) != 0; }
};
using UniqueWindow = Unique<HWND, CloseWindow>;

// The DC of a window (or of the screen for none), released with it.
class WindowDc {
 public:
  WindowDc() = default;
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() { reset(); }
  WindowDc(WindowDc&& other) noexcept { *this = std::move(other); }
  WindowDc& operator=(WindowDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  HDC get() const { return dc_; }
  void reset() {
    if (dc_) ReleaseDC(window_, dc_);
    window_ = nullptr;
    dc_ = nullptr;
  }

 private:
  HWND window_ = nullptr;  // not owned
  HDC dc_ = nullptr;       // owned
};

// Selects a GDI object (font, bitmap) into a DC and, when the scope ends,
// selects the DC's previous object back, so the object is free to be
// deleted and the DC is as it was. Declare it after the owners of the DC
// and of the object, so it ends first (an owner that outlives a scope
// holds it in a std::optional).
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {
    if (previous_ == HGDI_ERROR) previous_ = nullptr;
  }
  ~SelectScope() {
    if (dc_ && previous_) SelectObject(dc_, previous_);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;
  // The object the DC held before; null when the selection failed.
  HGDIOBJ previous() const { return previous_; }

 private:
  HDC dc_ = nullptr;            // not owned
  HGDIOBJ previous_ = nullptr;  // not owned: selected back at the end
};

}  // namespace vb
