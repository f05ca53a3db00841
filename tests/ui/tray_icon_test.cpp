// The notification-area icon: its record, the tip cut, the callback
// message reaching the mouse callback and the window, the re-add when a
// new taskbar is announced, and leaving with the window.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/tray_icon.h"

namespace vb {
namespace {

using test::HostFixture;

TEST(TrayIcon, TipIsCutTo127UnitsWithoutSplittingAPair) {
  struct Case {
    std::string tip;
    size_t length;
  } cases[] = {
      {"Vellbrookv2.3", 13},
      {std::string(200, 'a'), 127},
      {std::string(126, 'a') + "\xF0\x9F\x93\x88", 126},  // the pair would end at unit 128
      {std::string(125, 'a') + "\xF0\x9F\x93\x88", 127},
  };
  for (const Case& c : cases) EXPECT_EQ(TrayTip(c.tip).size(), c.length) << c.tip.size();
  std::string chinese;
  for (int i = 0; i < 130; ++i) chinese += "股";
  EXPECT_EQ(TrayTip(chinese), std::wstring(127, L'股'));
}

TEST(TrayIcon, AddsModifiesAndRemovesOneRecord) {
  HostFixture f;
  DuiTrayIcon tray;
  const bool added = tray.Add(f.window, nullptr, "Vellbrookv2.3");
  EXPECT_TRUE(tray.Wanted());
  EXPECT_EQ(tray.record.cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_EQ(tray.record.hWnd, f.window);
  EXPECT_EQ(tray.record.uID, kTrayIconId);
  EXPECT_EQ(tray.record.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(tray.record.uCallbackMessage, 2258u);
  EXPECT_EQ(tray.record.hIcon, SmallIconOf(f.window));  // no icon given: the window's small icon
  EXPECT_NE(tray.record.hIcon, nullptr);
  EXPECT_STREQ(tray.record.szTip, L"Vellbrookv2.3");
  std::printf("shell answered %d to the icon's add\n", int(added));

  HICON other = LoadIconW(nullptr, IDI_INFORMATION);
  EXPECT_EQ(tray.Modify({.icon = other, .tip = "采集中"}), added);  // the shell knows it exactly when it took it
  EXPECT_EQ(tray.record.hIcon, other);
  EXPECT_STREQ(tray.record.szTip, L"采集中");
  EXPECT_EQ(tray.Remove(), added);
  EXPECT_FALSE(tray.Wanted());
  EXPECT_FALSE(tray.Remove());  // once only
  EXPECT_FALSE(tray.Modify({.tip = "x"}));
}

TEST(TrayIcon, CallbackReachesTheWindowAndANewTaskbarGetsTheIconAgain) {
  HostFixture f;
  std::vector<LPARAM> seenByWindow;
  f.host.SetMessageFilter([&](HWND, UINT message, WPARAM, LPARAM lParam) -> FilterResult {
    if (message == kTrayCallbackMessage) seenByWindow.push_back(lParam);
    return kNotHandled;
  });
  DuiTrayIcon tray;
  std::vector<UINT> mouse;
  tray.SetMouseCallback([&](UINT message) { mouse.push_back(message); });
  const bool added = tray.Add(f.window, LoadIconW(nullptr, IDI_APPLICATION), "Vellbrook");
  SendMessageW(f.window, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONUP);
  EXPECT_EQ(mouse, std::vector<UINT>{WM_RBUTTONUP});
  EXPECT_EQ(seenByWindow, std::vector<LPARAM>{WM_RBUTTONUP});

  // The shell forgets the icon (Explorer restarted) and then announces its
  // new taskbar: the icon is there again exactly when the shell takes icons.
  Shell_NotifyIconW(NIM_DELETE, &tray.record);
  SendMessageW(f.window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  NOTIFYICONDATAW probe = tray.record;
  EXPECT_EQ(Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE, added);

  // Removed: the watch ends with it.
  tray.Remove();
  SendMessageW(f.window, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONUP);
  EXPECT_EQ(mouse.size(), 1u);
  EXPECT_EQ(seenByWindow.size(), 2u);

  // Destroying the window takes a wanted icon away with it.
  tray.Add(f.window);
  DestroyWindow(f.window);
  EXPECT_FALSE(tray.Wanted());
}

}  // namespace
}  // namespace vb
