// The blur mask: a window of its own laid over the client area of another
// window (the target) to dim, blur or tint it while a modal step runs in
// front of it.
//
// The usual mask shows a frozen picture of the target, captured when the
// mask is made (through PrintWindow, which kit hosts answer from their back
// buffer), optionally blurred, with a colour blended over it. The layered
// form instead shows a flat colour at a given transparency through which
// the live target stays visible and mouse input passes. A hole window can
// be left uncovered. A target has at most one mask; the target and its
// ancestors are subclassed so the mask follows the target when it moves or
// is resized and goes with it when it is destroyed; the saved window
// procedures are put back when the last mask under them goes.
#pragma once

#include <optional>
#include <vector>

#include "ui/gdiplus.h"
#include "ui/kit.h"

namespace vb {

// Window class of mask windows.
inline constexpr wchar_t kMaskClass[] = L"RevorMask";
// Window property of a target naming its mask.
inline constexpr wchar_t kMaskProperty[] = L"RevorMask_hWnd";
// Window property of a subclassed window: the procedure it had before.
inline constexpr wchar_t kMaskProcProperty[] = L"RevorMask_Proc";
// Window property of a mask: the memory DC holding its picture.
inline constexpr wchar_t kMaskCacheDcProperty[] = L"RevorMask_hCacheDC";

struct MaskArgs {
  std::optional<HWND> hole;      // a window left uncovered; default none
  std::optional<bool> blur;      // default false
  std::optional<bool> layered;   // flat colour over the live window; default false
  std::optional<Colour> colour;  // COLORREF blended over the picture; default 0 (black)
  std::optional<int> alpha;      // 0..255 (clamped), default 150
};

struct DimArgs {
  std::optional<HWND> hole;
  std::optional<bool> layered;
  std::optional<Colour> colour;
  std::optional<int> alpha;
};

// Lays a mask over the target's client area, replacing the one it had; a
// blurred mask covers the target's root window. Returns the mask window, or
// null when the target is not a window or the mask cannot be made.
//
// Masks are children of their target, except the layered form and masks
// over a per-pixel-alpha (layered) target, whose children would not show:
// those are popups owned by the target and kept over its client area.
// Everything runs on the GUI thread.
HWND ShowMask(HWND target, const MaskArgs& args = {});
// ShowMask without blur.
HWND DimWindow(HWND target, const DimArgs& args = {});
// Destroys the given mask, or with no argument every mask there is.
void RemoveMask(std::optional<HWND> mask = std::nullopt);
// The live masks in the order they were made.
std::vector<HWND> MaskList();

}  // namespace vb
