// Repaint costs of the UI kit under the real presentation path:
//  - one button's rectangle repainted and the layered 800 x 455 host
//    presented (what a hover or press costs);
//  - a full repaint of a host with 50 controls (what a skin change or a
//    resize costs, without the skin painting itself);
//  - the skin painting plus full composite (SetSkin).
// Prints milliseconds per operation (median and mean over the runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/button.h"
#include "ui/controls/label.h"
#include "ui/host/host_window.h"
#include "ui/kit.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
void Measure(const char* what, int runs, F step) {
  std::vector<double> ms;
  ms.reserve(size_t(runs));
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    step(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("%-58s median %7.3f ms  mean %7.3f ms  (%d runs)\n", what, sorted[sorted.size() / 2], sum / runs, runs);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

int main() {
  vb::KitStartup();
  HWND window = CreateWindowExW(0, vb::kKitWindowClass, L"bench", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 50, 50,
                                800, 455, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  vb::DuiHostWindow host;
  if (!host.Attach(window, {.skinColour = 0x00A86A2E, .windowAlpha = 242})) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  Pump();

  // 50 controls: 30 buttons and 20 labels over the window.
  std::vector<std::unique_ptr<vb::DuiControl>> controls;
  for (int i = 0; i < 30; ++i) {
    auto b = std::make_unique<vb::DuiButton>();
    b->Create(window, {.x = 20.0f + (i % 6) * 126, .y = 44.0f + (i / 6) * 40, .width = 110, .height = 30,
                       .caption = "按钮 " + std::to_string(i + 1)});
    controls.push_back(std::move(b));
  }
  for (int i = 0; i < 20; ++i) {
    auto l = std::make_unique<vb::DuiLabel>();
    l->Create(window, {.x = 20.0f + (i % 4) * 190, .y = 250.0f + (i / 4) * 36, .width = 180, .height = 28,
                       .text = "标签文字 " + std::to_string(i + 1), .textColour = 0xFAFFFFFF,
                       .gradientColour1 = 0x40FFFFFF, .gradientColour2 = 0x10FFFFFF, .textEffect = i % 2 ? 3 : 0,
                       .border = i % 3 == 0 ? 3u : 0u});
    controls.push_back(std::move(l));
  }
  Pump();
  auto* button = static_cast<vb::DuiButton*>(controls[7].get());
  const Gdiplus::RectF r = button->rect;

  std::printf("UI kit repaint benchmark, layered 800 x 455 host, %zu controls\n", controls.size());
  Measure("repaint one button rectangle + present (layered)", 200, [&](int) { host.Invalidate(r, 1); });
  Measure("repaint one button rectangle, no present", 200, [&](int) { host.RepaintRect(r, false); });
  Measure("present one button rectangle only", 200, [&](int) { host.Present(r); });
  Measure("button paints its state + repaint + present", 200, [&](int i) {
    button->Paint(i % 2 ? vb::kStateHot : vb::kStateNormal, false);
    host.Invalidate(r, 1);
  });
  Measure("full repaint of the 50-control host + present", 50, [&](int) {
    host.Invalidate(Gdiplus::RectF(0, 0, 800, 455), 1);
  });
  Measure("full repaint of the 50-control host, no present", 50, [&](int) {
    host.RepaintRect(Gdiplus::RectF(0, 0, 800, 455), false);
  });
  Measure("skin painting + composite + present (SetSkin)", 30, [&](int) { host.SetSkin(std::nullopt, std::nullopt, 0); });
  Measure("present only (UpdateLayeredWindow 800 x 455)", 100, [&](int) { host.Present(); });

  // The same button on a host without alpha: a plain blit of the rectangle.
  HWND plainWindow = CreateWindowExW(0, vb::kKitWindowClass, L"bench", WS_POPUP, 60, 60, 800, 455, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  vb::DuiHostWindow plain;
  plain.Attach(plainWindow, {.skinColour = 0x00A86A2E, .flags = 0});
  ShowWindow(plainWindow, SW_SHOWNOACTIVATE);
  vb::DuiButton plainButton;
  plainButton.Create(plainWindow, {.x = 100, .y = 100, .width = 110, .height = 30, .caption = "按钮"});
  Pump();
  Measure("repaint one button rectangle + blit (no alpha)", 200,
          [&](int) { plain.Invalidate(plainButton.rect, 1); });
  DestroyWindow(plainWindow);
  DestroyWindow(window);
  return 0;
}
