// Owning wrappers for the GDI and COM handles the kit holds, so every one
// is released exactly once by its owner's destructor.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "ui/gdiplus.h"

namespace vb {

struct GdiObjectDeleter {
  void operator()(void* handle) const {
    if (handle) DeleteObject(static_cast<HGDIOBJ>(handle));
  }
};
using UniqueRegion = std::unique_ptr<std::remove_pointer_t<HRGN>, GdiObjectDeleter>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

struct IconDestroyer {
  void operator()(HICON icon) const {
    if (icon) DestroyIcon(icon);
  }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct ComReleaser {
  void operator()(IUnknown* object) const {
    if (object) object->Release();
  }
};
template <class T>
using ComRef = std::unique_ptr<T, ComReleaser>;

struct GlobalFreer {
  void operator()(void* block) const {
    if (block) GlobalFree(block);
  }
};
using UniqueGlobal = std::unique_ptr<void, GlobalFreer>;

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

}  // namespace vb
