// Appending rows fast: the jobs' pattern on the main window's result list.
//
// A layered 800 x 455 host with the 780 x 360 result list (app/result_list.h)
// gets 10,000 rows of six cells of typical main-business text, each row
// appended to a result table and brought into the list (which scrolls to
// it) and followed by one pass of the message loop: the window's part of a
// fast run at its most. Prints the total time and the time per row, how the
// last 1,000 rows compare with the first 1,000, the number of presentations,
// a full repaint of the visible list at 100 and at 10,000 rows, and the
// memory the rows take.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/result_list.h"
#include "tools/sample-service/sample_universe.h"
#include "ui/host/host_window.h"
#include "ui/kit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Committed private memory of the process (the heap included), in bytes.
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (auto* p = static_cast<const char*>(nullptr); VirtualQuery(p, &info, sizeof(info)) == sizeof(info);
       p = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (info.RegionSize == 0) break;
  }
  return total;
}

// Median of `runs` full repaints of the visible rows (Redraw draws every
// visible row and composes the list).
double FullRepaint(vb::DuiListView& list, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    list.Redraw();
    ms.push_back(Ms(t0));
    Pump();
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  constexpr int kRows = 10000;
  vb::KitStartup();
  HWND window = CreateWindowExW(0, vb::kKitWindowClass, L"bench", WS_POPUP | WS_MINIMIZEBOX, 50, 50, 800, 455,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  vb::DuiHostWindow host;
  if (!host.Attach(window, {.skinColour = 0x808080, .flags = 1024 | 64 | 256, .windowAlpha = 250})) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  HIMAGELIST icons = ImageList_Create(77, 10, ILC_COLOR32, 0, 0);
  vb::DuiListView list;
  if (!vb::CreateResultList(window, list, {.rowIcons = icons})) return 1;
  vb::ResultTable table;          // the rows, as the jobs write them
  vb::ResultListView view(list);  // the list brought up to them, as the window does
  Pump();

  // The texts first, so the memory figure holds only what the list keeps.
  const vb::SampleUniverse universe(kRows, 1);
  struct Texts {
    std::string market, code, text;
  };
  std::vector<Texts> texts(kRows);
  size_t textBytes = 0;
  for (int i = 0; i < kRows; ++i) {
    const vb::SampleStock& s = universe.stock(size_t(i));
    texts[size_t(i)] = {s.market == "2" ? "0" : "1", s.code, universe.MainBusiness(size_t(i))};
    textBytes += texts[size_t(i)].text.size();
  }
  // A full repaint of the visible list with 100 rows.
  for (int i = 0; i < 100; ++i) table.AppendRow(vb::MakeResultRow("", texts[size_t(i)].code, "", texts[size_t(i)].text));
  view.Update(table);
  Pump();
  const double repaint100 = FullRepaint(list, 30);
  table.Clear();
  view.Update(table);
  Pump();

  // What the message passes alone cost.
  const auto pumpStart = Clock::now();
  for (int i = 0; i < kRows; ++i) Pump();
  const double pumpMs = Ms(pumpStart);

  const size_t memoryBefore = PrivateBytes();
  const int presentsBefore = host.presentCount;

  std::vector<double> rowMs(kRows);
  const auto start = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    const auto t0 = Clock::now();
    table.AppendRow(vb::MakeResultRow(texts[size_t(i)].market, texts[size_t(i)].code, "空值", texts[size_t(i)].text));
    view.Update(table);  // adds the row and scrolls to it
    Pump();
    rowMs[size_t(i)] = Ms(t0);
  }
  double total = 0;
  for (double v : rowMs) total += v;
  const double wall = Ms(start);
  list.Redraw();
  Pump();
  const size_t memoryAfter = PrivateBytes();
  const int presents = host.presentCount - presentsBefore;
  double first = 0, last = 0;
  for (int i = 0; i < 1000; ++i) {
    first += rowMs[size_t(i)];
    last += rowMs[size_t(kRows - 1000 + i)];
  }
  const double repaint10000 = FullRepaint(list, 30);

  std::printf("Result list append benchmark: %d rows of 6 cells, EnsureVisible and one message pass per row,\n"
              "layered 800 x 455 host, 780 x 360 list, row height %d\n",
              kRows, list.RowHeight());
  std::printf("  total time                      %8.1f ms  (%.4f ms per row; goal <= 1000 ms)\n", total,
              total / kRows);
  std::printf("  wall time of the loop           %8.1f ms  (of which %d message passes alone take %.1f ms)\n", wall, kRows,
              pumpMs);
  std::printf("  presentations during the loop   %8d     (%.1f per second)\n", presents, presents / (total / 1000));
  std::printf("  last 1,000 rows / first 1,000   %8.2f     (%.1f ms / %.1f ms; goal <= 1.2)\n", last / first, last,
              first);
  std::printf("  full repaint of the visible list at 100 rows %7.3f ms, at 10,000 rows %7.3f ms (median of 30)\n",
              repaint100, repaint10000);
  std::printf("  memory growth                   %8.2f MB  (%.0f bytes per row; row texts %.0f bytes per row; goal <= 20 MB)\n",
              double(memoryAfter - memoryBefore) / (1024.0 * 1024.0), double(memoryAfter - memoryBefore) / kRows,
              double(textBytes) / kRows);
  std::printf("  last row shown                  %8s\n", list.LastVisible() >= kRows ? "yes" : "no");
  list.Destroy();
  ImageList_Destroy(icons);
  DestroyWindow(window);
  return 0;
}
