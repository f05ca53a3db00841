// DuiHostWindow's way from a changed rectangle to the screen: the repaint
// of one rectangle from the background buffer and the controls, the repaint
// queue, painting suspended and resumed, the presentation (layered or
// blitted) and the frame pacing that presents a layered window at most
// once per frame (see the frame fields in host_window.h).
#include <algorithm>
#include <cmath>

#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

int64_t PerformanceTicks() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double TicksPerMillisecond() {
  static const double perMs = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? double(f.QuadPart) / 1000.0 : 1.0;
  }();
  return perMs;
}

}  // namespace

void DuiHostWindow::ResumePainting() {
  if (paintingSuspended > 0) --paintingSuspended;
  if (paintingSuspended || deferredRepaints.empty()) return;
  std::vector<Gdiplus::RectF> rects = std::move(deferredRepaints);
  deferredRepaints.clear();
  for (const auto& r : rects) RepaintRect(r, !Layered());
  if (Layered()) Present();
}

void DuiHostWindow::RepaintRect(const Gdiplus::RectF& rect, bool present) {
  if (!window || backBuffer.Empty()) return;
  if (paintingSuspended) {
    deferredRepaints.push_back(rect);
    return;
  }
  RECT r = ToRect(rect);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, width);
  r.bottom = std::min<LONG>(r.bottom, height);
  if (r.right <= r.left || r.bottom <= r.top) return;
  const Gdiplus::RectF area(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top));
  const RECT p = PixelRect(area);
  HDC back = backBuffer.Dc();
  GdiFlush();
  SelectClipRgn(back, nullptr);
  BitBlt(back, p.left, p.top, p.right - p.left, p.bottom - p.top, backgroundBuffer.Dc(), p.left, p.top, SRCCOPY);
  GdiFlush();
  // Controls are clipped to the frame region and the rectangle, in GDI
  // (compositing) and in GDI+ (classes drawing transition frames).
  UniqueRegion clip(CreateRectRgn(p.left, p.top, p.right, p.bottom));
  if (frameRegion) CombineRgn(clip.get(), clip.get(), frameRegion.get(), RGN_AND);
  SelectClipRgn(back, clip.get());
  Gdiplus::Graphics* g = backBuffer.Graphics();
  SetDeviceClip(*g, clip.get());
  DuiControl::Composite(this, firstControl, area);
  g->ResetClip();
  SelectClipRgn(back, nullptr);
  if (present) Present(area);
}

void DuiHostWindow::Present(std::optional<Gdiplus::RectF> rect) {
  if (!window || paintingSuspended || backBuffer.Empty()) return;
  GdiFlush();
  if (Layered()) {
    // What waits for the frame goes along.
    if (pendingPresent && rect) Gdiplus::RectF::Union(*rect, *rect, *pendingPresent);
    pendingPresent.reset();
    ++presentCount;
    // The whole surface is handed over; only the dirty part is copied.
    PresentSurface(backBuffer, 255, rect);
    // The next frame is due a frame's time after this one has been shown,
    // so a burst of changes leaves the window thread that time for work.
    lastFrameTick = PerformanceTicks();
    return;
  }
  if (!windowDc.get()) return;
  const RECT r = rect ? PixelRect(*rect) : RECT{0, 0, pixelWidth, pixelHeight};
  BitBlt(windowDc.get(), r.left, r.top, r.right - r.left, r.bottom - r.top, backBuffer.Dc(), r.left, r.top, SRCCOPY);
}

void DuiHostWindow::PresentSurface(const DibSurface& surface, int alpha, std::optional<Gdiplus::RectF> dirty) {
  GdiFlush();
  SIZE size{surface.Width(), surface.Height()};  // never more than the surface holds
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::clamp(alpha, 0, 255)), AC_SRC_ALPHA};
  RECT dirtyRect{};
  UPDATELAYEREDWINDOWINFO info{};
  info.cbSize = sizeof(info);
  info.psize = &size;
  info.hdcSrc = surface.Dc();
  info.pptSrc = &source;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  if (dirty) {
    dirtyRect = PixelRect(*dirty);
    dirtyRect.right = std::min<LONG>(dirtyRect.right, size.cx);
    dirtyRect.bottom = std::min<LONG>(dirtyRect.bottom, size.cy);
    info.prcDirty = &dirtyRect;
  }
  if (!UpdateLayeredWindowIndirect(window, &info) && dirty) {
    info.prcDirty = nullptr;  // a system that refuses the dirty part gets the whole window
    UpdateLayeredWindowIndirect(window, &info);
  }
}

void DuiHostWindow::Invalidate(const Gdiplus::RectF& rect, int mode) {
  if (!window) return;
  if (mode == 1) {
    RepaintRect(rect, true);
    return;
  }
  if (mode == 2) repaintQueue.push_front(rect);
  else repaintQueue.push_back(rect);
  if (!queueBusy) DrainQueue();
}

void DuiHostWindow::DrainQueue() {
  queueBusy = true;
  bool painted = false;
  Gdiplus::RectF dirty;
  while (!repaintQueue.empty() && window) {
    const Gdiplus::RectF r = repaintQueue.front();
    repaintQueue.pop_front();
    RepaintRect(r, !Layered());
    if (!painted) dirty = r;
    else Gdiplus::RectF::Union(dirty, dirty, r);
    painted = true;
  }
  queueBusy = false;
  // One presentation for a layered window, of the part that changed, when
  // the frame is due.
  if (painted && window && Layered() && !paintingSuspended) {
    if (pendingPresent) Gdiplus::RectF::Union(dirty, dirty, *pendingPresent);
    pendingPresent = dirty;
    ScheduleFrame();
  }
}

double DuiHostWindow::MillisecondsSinceFrame() const {
  return double(PerformanceTicks() - lastFrameTick) / TicksPerMillisecond();
}

void DuiHostWindow::RequestFramePaint(DuiControl* control) {
  if (!window || !control || control->host != this) return;
  const ControlHandle h = control->Handle();
  if (std::find(framePainters.begin(), framePainters.end(), h) == framePainters.end()) framePainters.push_back(h);
  ScheduleFrame();
}

void DuiHostWindow::RequestFrameCallback() {
  if (!window) return;
  frameCallbackWanted = true;
  ScheduleFrame();
}

double DuiHostWindow::FrameInterval() const {
  if (frameShare >= 1.0 || frameShare <= 0.0) return kFrameInterval;
  return std::clamp(lastFrameCost * (1.0 / frameShare - 1.0), kFrameInterval, kLongestFrameInterval);
}

void DuiHostWindow::ScheduleFrame() {
  if (!window || inFrame) return;
  const double since = MillisecondsSinceFrame(), interval = FrameInterval();
  if (since >= interval || since < 0) {
    FlushFrame();
    return;
  }
  if (!frameTimer) {
    frameTimer = SetTimer(window, kFrameTimerId, UINT(std::ceil(interval - since)), nullptr) != 0;
  }
}

void DuiHostWindow::FlushFrame() {
  if (!window) return;
  if (frameTimer) KillTimer(window, kFrameTimerId);
  frameTimer = false;
  if (paintingSuspended) {
    // Resuming repaints and presents; the frame paints wait for the next
    // frame.
    if (!framePainters.empty() || frameCallbackWanted) {
      frameTimer = SetTimer(window, kFrameTimerId, UINT(kFrameInterval), nullptr) != 0;
    }
    return;
  }
  const int64_t start = PerformanceTicks();
  inFrame = true;
  if (frameCallbackWanted) {
    frameCallbackWanted = false;
    if (onFrame) {
      const std::function<void()> call = onFrame;  // the callback may replace itself
      call();
    }
    if (!window) {
      inFrame = false;
      return;
    }
  }
  const std::vector<ControlHandle> painters = std::move(framePainters);
  framePainters.clear();
  for (ControlHandle h : painters) {
    DuiControl* c = DuiControl::FromHandle(h);
    if (c && c->host == this) c->FramePaint();
    if (!window) {
      inFrame = false;
      return;
    }
  }
  inFrame = false;
  if (pendingPresent && Layered()) Present(*pendingPresent);
  else pendingPresent.reset();
  // The next frame is due counted from here, also when this one had
  // nothing to present.
  lastFrameTick = PerformanceTicks();
  lastFrameCost = double(lastFrameTick - start) / TicksPerMillisecond();
}

}  // namespace vb
