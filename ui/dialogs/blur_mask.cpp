#include "ui/dialogs/blur_mask.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ui/gdi_handles.h"
#include "ui/surface.h"

namespace vb {
namespace {

constexpr wchar_t kHoleProperty[] = L"RevorMask_Rgn";
constexpr wchar_t kBlurProperty[] = L"RevorMask_Blur";
constexpr wchar_t kBrushProperty[] = L"RevorMask_Brush";
constexpr wchar_t kCacheBitmapProperty[] = L"RevorMask_hCacheBitmap";
constexpr wchar_t kCacheOldBitmapProperty[] = L"RevorMask_hCacheOldBitmap";

// One live mask.
struct Mask {
  HWND window = nullptr;  // the mask window; its destruction ends the mask
  HWND target = nullptr;  // not owned: the covered window
  HWND hole = nullptr;    // not owned: left uncovered, or null
  bool popup = false;     // an owned popup kept over the target, not a child
  bool flat = false;      // the layered flat-colour form
  bool addedClipChildren = false;  // WS_CLIPCHILDREN was put on the target for this mask
  UniqueBrush brush;      // flat form's colour, or null for black
  std::unique_ptr<DibSurface> picture;  // frozen picture, premultiplied; null for the flat form
};

std::vector<std::unique_ptr<Mask>>& Masks() {
  static auto* masks = new std::vector<std::unique_ptr<Mask>>;  // creation order
  return *masks;
}

Mask* FindMask(HWND window) {
  for (auto& m : Masks()) {
    if (m->window == window) return m.get();
  }
  return nullptr;
}

HWND ParentOf(HWND w) {
  HWND parent = GetAncestor(w, GA_PARENT);
  return parent == GetDesktopWindow() ? nullptr : parent;
}

// True when a live mask covers `w` or one of its descendants.
bool CoversUnder(HWND w) {
  for (auto& m : Masks()) {
    if (m->target == w || IsChild(w, m->target)) return true;
  }
  return false;
}

void SetHandleProperty(HWND w, const wchar_t* name, const void* value) {
  SetPropW(w, name, const_cast<HANDLE>(value));
}

void PresentPicture(Mask& m) {
  if (!m.popup || m.flat || !m.picture) return;
  RECT wr{};
  GetWindowRect(m.window, &wr);
  POINT position{wr.left, wr.top}, source{0, 0};
  SIZE size{m.picture->Width(), m.picture->Height()};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiFlush();
  UpdateLayeredWindow(m.window, nullptr, &position, &size, m.picture->Dc(), &source, 0, &blend,
                      ULW_ALPHA);
}

// A picture that no longer covers the target grows; what was not captured
// is opaque black.
void FitPicture(Mask& m, int width, int height) {
  if (!m.picture || (m.picture->Width() == width && m.picture->Height() == height)) return;
  auto grown = std::make_unique<DibSurface>();
  if (!grown->Create(width, height)) return;
  std::fill(grown->Bits(), grown->Bits() + size_t(width) * size_t(height), 0xFF000000u);
  BitBlt(grown->Dc(), 0, 0, std::min(width, m.picture->Width()), std::min(height, m.picture->Height()),
         m.picture->Dc(), 0, 0, SRCCOPY);
  m.picture = std::move(grown);
  SetHandleProperty(m.window, kMaskCacheDcProperty, m.picture->Dc());
  SetHandleProperty(m.window, kCacheBitmapProperty, m.picture->Dib());
  SetHandleProperty(m.window, kCacheOldBitmapProperty, m.picture->OldBitmap());
}

// Keeps the mask over the target's client area, with the hole cut out.
void Place(Mask& m) {
  if (!IsWindow(m.target) || !IsWindow(m.window)) return;
  RECT client{};
  GetClientRect(m.target, &client);
  const int w = client.right, h = client.bottom;
  POINT origin{0, 0};
  if (m.popup) ClientToScreen(m.target, &origin);
  SetWindowPos(m.window, nullptr, origin.x, origin.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m.hole && IsWindow(m.hole)) {
    RECT r{};
    GetWindowRect(m.hole, &r);
    MapWindowPoints(nullptr, m.target, reinterpret_cast<POINT*>(&r), 2);
    UniqueRegion all(CreateRectRgn(0, 0, w + 1, h + 1));
    UniqueRegion hole(CreateRectRgnIndirect(&r));
    if (all && hole && CombineRgn(all.get(), all.get(), hole.get(), RGN_XOR) != ERROR &&
        SetWindowRgn(m.window, all.get(), TRUE)) {
      all.release();  // the system owns it now
    }
  } else {
    SetWindowRgn(m.window, nullptr, TRUE);
  }
  if (m.picture && w > 0 && h > 0) FitPicture(m, w, h);
  PresentPicture(m);
}

// Re-places every mask over `w` or over one of its descendants.
void Follow(HWND w) {
  for (auto& m : Masks()) {
    if (m->target == w || IsChild(w, m->target)) Place(*m);
  }
}

LRESULT CALLBACK SubclassProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto saved = reinterpret_cast<WNDPROC>(GetPropW(w, kMaskProcProperty));
  auto passOn = [&] {
    return saved ? CallWindowProcW(saved, w, message, wParam, lParam) : DefWindowProcW(w, message, wParam, lParam);
  };
  switch (message) {
    case WM_MOVE:
    case WM_SIZE: {
      const LRESULT r = passOn();
      Follow(w);
      return r;
    }
    case WM_DESTROY:
      if (HWND mask = static_cast<HWND>(GetPropW(w, kMaskProperty)); mask && FindMask(mask)) DestroyWindow(mask);
      return passOn();
    case WM_NCDESTROY:
      RemovePropW(w, kMaskProcProperty);  // the window goes with its procedure
      return passOn();
    default:
      return passOn();
  }
}

// Puts the saved procedure back on the target and its ancestors once no
// mask needs them; a window subclassed again on top of us keeps our
// procedure in its chain (it forwards).
void RestoreProcedures(HWND from) {
  for (HWND w = from; w; w = ParentOf(w)) {
    const auto saved = reinterpret_cast<WNDPROC>(GetPropW(w, kMaskProcProperty));
    if (!saved || GetPropW(w, kMaskProperty) || CoversUnder(w)) continue;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)) != SubclassProc) continue;
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
    RemovePropW(w, kMaskProcProperty);
  }
}

void Subclass(HWND target) {
  for (HWND w = target; w; w = ParentOf(w)) {
    if (GetPropW(w, kMaskProcProperty)) continue;  // keeps the first saved procedure
    const LONG_PTR previous = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
    if (previous) SetPropW(w, kMaskProcProperty, reinterpret_cast<HANDLE>(previous));
  }
}

void ClearClipChildren(HWND window) {
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(WS_CLIPCHILDREN));
}

// What a mask window's destruction undoes (it runs on WM_NCDESTROY, however
// the mask was destroyed).
void ReleaseMask(HWND window) {
  auto& masks = Masks();
  auto it = std::find_if(masks.begin(), masks.end(), [window](const auto& m) { return m->window == window; });
  if (it == masks.end()) return;
  std::unique_ptr<Mask> m = std::move(*it);
  masks.erase(it);
  for (const wchar_t* name : {kHoleProperty, kBlurProperty, kBrushProperty, kMaskCacheDcProperty,
                              kCacheBitmapProperty, kCacheOldBitmapProperty}) {
    RemovePropW(window, name);
  }
  if (IsWindow(m->target) && GetPropW(m->target, kMaskProperty) == window) RemovePropW(m->target, kMaskProperty);
  if (IsWindow(m->target) && m->addedClipChildren) ClearClipChildren(m->target);
  if (IsWindow(m->target)) RestoreProcedures(m->target);
}  // the brush and the picture go with the record

LRESULT CALLBACK MaskProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Mask* m = FindMask(w);
  switch (message) {
    case WM_ERASEBKGND:
      if (m && m->brush) {
        RECT r{};
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, m->brush.get());
        return 1;
      }
      break;
    case WM_PAINT:
      if (m && m->picture && !m->popup) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r{};
        GetClientRect(w, &r);
        GdiFlush();
        BitBlt(dc, 0, 0, r.right, r.bottom, m->picture->Dc(), 0, 0, SRCCOPY);
        EndPaint(w, &ps);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      if (m && m->popup) return MA_NOACTIVATE;  // the owner stays the active window
      break;
    case WM_NCDESTROY:
      ReleaseMask(w);
      break;
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

bool EnsureMaskClass() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{sizeof(existing)};
  if (GetClassInfoExW(module, kMaskClass, &existing) || GetClassInfoExW(nullptr, kMaskClass, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = MaskProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kMaskClass;
  return RegisterClassExW(&wc) != 0;
}

// Blends the colour over every pixel at the alpha; premultiplied pixels
// keep their own alpha, so transparent parts stay transparent.
void Tint(DibSurface& picture, Colour colour, int alpha) {
  const uint32_t t = uint32_t(alpha), keep = 255 - t;
  const uint32_t cr = colour & 255, cg = (colour >> 8) & 255, cb = (colour >> 16) & 255;
  uint32_t* p = picture.Bits();
  const size_t n = size_t(picture.Width()) * size_t(picture.Height());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t px = p[i], a = px >> 24;
    const auto mix = [&](uint32_t channel, uint32_t c) { return (channel * keep + c * t * a / 255 + 127) / 255; };
    p[i] = (a << 24) | (mix((px >> 16) & 255, cr) << 16) | (mix((px >> 8) & 255, cg) << 8) | mix(px & 255, cb);
  }
}

void SetQuality(Gdiplus::Graphics& g) {
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeDefault);
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
}

// Reduces the picture to a quarter and enlarges it back with GDI+.
bool BlurWithGdiplus(DibSurface& picture) {
  const int w = picture.Width(), h = picture.Height(), sw = w / 4, sh = h / 4;
  if (sw < 1 || sh < 1 || !picture.Bitmap()) return false;
  Gdiplus::ImageAttributes edges;  // the picture's edges repeat instead of fading out
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  Gdiplus::Bitmap small(sw, sh, PixelFormat32bppPARGB);
  {
    Gdiplus::Graphics g(&small);
    SetQuality(g);
    GdiFlush();
    if (g.DrawImage(picture.Bitmap(), Gdiplus::Rect(0, 0, sw, sh), 0, 0, w, h, Gdiplus::UnitPixel, &edges) !=
        Gdiplus::Ok) {
      return false;
    }
  }
  DibSurface large;
  if (!large.Create(w, h) || !large.Graphics()) return false;
  SetQuality(*large.Graphics());
  if (large.Graphics()->DrawImage(&small, Gdiplus::Rect(0, 0, w, h), 0, 0, sw, sh, Gdiplus::UnitPixel, &edges) !=
      Gdiplus::Ok) {
    return false;
  }
  large.Graphics()->Flush(Gdiplus::FlushIntentionSync);
  std::memcpy(picture.Bits(), large.Bits(), size_t(w) * size_t(h) * 4);
  return true;
}

// The same with GDI's half-tone stretching, to a sixth.
void BlurWithHalftone(DibSurface& picture) {
  const int w = picture.Width(), h = picture.Height(), sw = w / 6, sh = h / 6;
  DibSurface small;
  if (sw < 1 || sh < 1 || !small.Create(sw, sh)) return;
  for (HDC dc : {small.Dc(), picture.Dc()}) {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
  }
  StretchBlt(small.Dc(), 0, 0, sw, sh, picture.Dc(), 0, 0, w, h, SRCCOPY);
  StretchBlt(picture.Dc(), 0, 0, w, h, small.Dc(), 0, 0, sw, sh, SRCCOPY);
  GdiFlush();
}

// Takes the frozen picture of the target's client area.
void Capture(Mask& m, bool blur, Colour colour, int alpha) {
  RECT client{};
  GetClientRect(m.target, &client);
  auto picture = std::make_unique<DibSurface>();
  if (client.right <= 0 || client.bottom <= 0 || !picture->Create(client.right, client.bottom)) return;
  PrintWindow(m.target, picture->Dc(), PW_CLIENTONLY);
  GdiFlush();
  // A window drawn by GDI leaves the alpha bytes empty: it is opaque. A
  // child mask is opaque whatever the target is.
  uint32_t* p = picture->Bits();
  const size_t n = size_t(picture->Width()) * size_t(picture->Height());
  const bool anyAlpha = std::any_of(p, p + n, [](uint32_t px) { return (px >> 24) != 0; });
  if (!m.popup || !anyAlpha) {
    for (size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
  }
  if (blur && !BlurWithGdiplus(*picture)) BlurWithHalftone(*picture);
  if (alpha > 0) Tint(*picture, colour, alpha);
  m.picture = std::move(picture);
  SetHandleProperty(m.window, kMaskCacheDcProperty, m.picture->Dc());
  SetHandleProperty(m.window, kCacheBitmapProperty, m.picture->Dib());
  SetHandleProperty(m.window, kCacheOldBitmapProperty, m.picture->OldBitmap());
}

void DestroyMaskOf(HWND target) {
  HWND mask = static_cast<HWND>(GetPropW(target, kMaskProperty));
  if (mask && FindMask(mask)) DestroyWindow(mask);
  RemovePropW(target, kMaskProperty);
}

// A window drawn with per-pixel alpha does not show its child windows.
bool DrawsWithAlpha(HWND target) {
  HWND root = GetAncestor(target, GA_ROOT);
  return root && (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

}  // namespace

HWND ShowMask(HWND target, const MaskArgs& a) {
  if (!target || !IsWindow(target)) return nullptr;
  const int alpha = std::clamp(a.alpha.value_or(150), 0, 255);
  const bool blur = a.blur.value_or(false);
  const bool flat = !blur && a.layered.value_or(false);
  DestroyMaskOf(target);
  if (blur) {
    target = GetAncestor(target, GA_ROOT);
    DestroyMaskOf(target);
  }
  if (!EnsureMaskClass()) return nullptr;

  auto m = std::make_unique<Mask>();
  m->target = target;
  m->hole = a.hole.value_or(nullptr);
  m->flat = flat;
  m->popup = flat || DrawsWithAlpha(target);
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (m->popup) {
    const DWORD exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | (flat ? WS_EX_TRANSPARENT : 0);
    m->window = CreateWindowExW(exStyle, kMaskClass, L"", WS_POPUP, 0, 0, 0, 0, target, nullptr, module, nullptr);
  } else {
    // The target must not paint over its mask; the style goes with the mask.
    const LONG_PTR style = GetWindowLongPtrW(target, GWL_STYLE);
    m->addedClipChildren = (style & WS_CLIPCHILDREN) == 0;
    if (m->addedClipChildren) SetWindowLongPtrW(target, GWL_STYLE, style | WS_CLIPCHILDREN);
    m->window = CreateWindowExW(0, kMaskClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, target, nullptr, module,
                                nullptr);
  }
  if (!m->window) {
    if (m->addedClipChildren) ClearClipChildren(target);
    return nullptr;
  }
  HWND mask = m->window;
  Masks().push_back(std::move(m));
  Mask& made = *Masks().back();

  SetPropW(target, kMaskProperty, mask);
  SetPropW(mask, kHoleProperty, made.hole);
  SetPropW(mask, kBlurProperty, reinterpret_cast<HANDLE>(intptr_t(blur ? 1 : 0)));
  Subclass(target);
  if (flat) {
    const Colour colour = a.colour.value_or(0) & 0xFFFFFFu;
    if (colour != 0) made.brush.reset(CreateSolidBrush(colour));
    SetHandleProperty(mask, kBrushProperty, made.brush.get());
    SetLayeredWindowAttributes(mask, 0, BYTE(alpha), LWA_ALPHA);
  } else {
    // A blurred picture is darkened with black, a plain one tinted.
    Capture(made, blur, blur ? 0 : a.colour.value_or(0) & 0xFFFFFFu, alpha);
  }
  Place(made);
  if (!flat) SetWindowPos(mask, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(mask, SW_SHOWNA);
  if (flat) UpdateWindow(mask);
  return mask;
}

HWND DimWindow(HWND target, const DimArgs& a) {
  return ShowMask(target, {.hole = a.hole, .blur = false, .layered = a.layered, .colour = a.colour, .alpha = a.alpha});
}

void RemoveMask(std::optional<HWND> mask) {
  if (mask) {
    wchar_t name[16] = {};
    if (*mask && IsWindow(*mask) && GetClassNameW(*mask, name, 16) && std::wcscmp(name, kMaskClass) == 0) {
      DestroyWindow(*mask);
    }
    return;
  }
  for (HWND w : MaskList()) DestroyWindow(w);
  Masks().clear();  // any record whose window went without telling
}

std::vector<HWND> MaskList() {
  std::vector<HWND> out;
  for (auto& m : Masks()) out.push_back(m->window);
  return out;
}

}  // namespace vb
