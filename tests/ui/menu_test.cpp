// Popup menus: size and placement, the modal loop and how it ends (Escape,
// deactivation, a chosen item, an accelerator), separators and disabled
// items, and the shared context menu of text fields. Each popup is driven
// from its popup callback, which posts the messages a user would cause.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/popup_menu.h"

namespace vb {
namespace {

// Ends a popup that the test failed to close, so a fault cannot hang the run.
struct Watchdog {
  explicit Watchdog(DuiPopupMenu& m) {
    menu() = &m;
    id = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) {
      fired() = true;
      if (menu() && menu()->OpenWindow()) DestroyWindow(menu()->OpenWindow());
    });
    fired() = false;
  }
  ~Watchdog() {
    KillTimer(nullptr, id);
    menu() = nullptr;
  }
  static DuiPopupMenu*& menu() {
    static DuiPopupMenu* m = nullptr;
    return m;
  }
  static bool& fired() {
    static bool f = false;
    return f;
  }
  UINT_PTR id = 0;
};

// A tray-style menu: a routine item, a separator and an accelerator item.
struct TrayLikeMenu {
  TrayLikeMenu() {
    menu.SetWidth(115);
    menu.AddItem("显示窗口", {.routine = [this] { chosen.push_back(1); }});
    menu.AddItem("", {.kind = kItemSeparator});
    menu.AddItem("退出(&X)", {.routine = [this] { chosen.push_back(3); }});
  }
  // Pops the menu at (x, y) and runs `drive` on the open popup first.
  void PopAt(int x, int y, std::function<void(HWND)> drive) {
    menu.SetPopupCallback([&](HWND w, int atPoint) {
      popup = w;
      poppedAtPoint = atPoint;
      GetWindowRect(w, &placed);
      drive(w);
    });
    Watchdog dog(menu);
    menu.Popup(nullptr, x, y);
    EXPECT_FALSE(Watchdog::fired()) << "the popup did not close by itself";
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(menu.OpenWindow(), nullptr);
  }
  DuiPopupMenu menu;
  std::vector<int> chosen;
  HWND popup = nullptr;
  RECT placed{};
  int poppedAtPoint = -1;
};

TEST(PopupMenu, HeightCountsItemsAndSeparatorsAndPlacesThemTopDown) {
  TrayLikeMenu t;
  EXPECT_EQ(MenuHeight(t.menu.items), 16 + 22 + 3 + 22);
  std::vector<Gdiplus::RectF> rects;
  t.PopAt(200, 150, [&](HWND w) {
    for (DuiControl* c = HostOf(w)->firstControl; c; c = c->next) rects.push_back(c->rect);
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(t.poppedAtPoint, 1);
  EXPECT_EQ(t.placed.bottom - t.placed.top, 63);
  EXPECT_EQ(t.placed.right - t.placed.left, 115);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].Y, 8);
  EXPECT_EQ(rects[0].X, 8);
  EXPECT_EQ(rects[0].Width, 115 - 16);
  EXPECT_EQ(rects[1].X, 33);  // the separator
  EXPECT_EQ(rects[1].Y, 30);
  EXPECT_EQ(rects[1].Height, 3);
  EXPECT_EQ(rects[1].Width, 115 - 40);
  EXPECT_EQ(rects[2].Y, 33);
  EXPECT_TRUE(t.chosen.empty());

  // Hidden items take no room; without a set width the texts decide it.
  DuiPopupMenu computed;
  computed.AddItem("A");
  computed.AddItem("hidden", {.state = kItemHidden});
  EXPECT_EQ(MenuHeight(computed.items), 16 + 22);
  const int narrow = computed.PopupWidth();
  computed.AddItem("a much longer caption than the first");
  EXPECT_GT(computed.PopupWidth(), narrow + 50);
  computed.AddItem("more", {.kind = kItemSubmenu});
  const int withSubmenu = computed.PopupWidth();
  computed.RemoveItem(4);
  EXPECT_EQ(withSubmenu, computed.PopupWidth() + 15);
}

TEST(PopupMenu, PlacementTurnsLeftAndUpInsideTheWorkArea) {
  const WorkArea area{0, 0, 1024, 768};
  struct Case {
    int x, y;
    POINT expected;
  } cases[] = {
      {100, 100, {100, 100}},              // room everywhere
      {1020, 100, {1020 - 115, 100}},      // right edge: left of the pointer
      {100, 760, {100, 760 - 63 + 5}},     // bottom edge: above the pointer
      {1020, 760, {905, 702}},             // bottom-right corner: both
      {1024 - 115 + 5, 100, {914, 100}},   // touching the edge is still inside
  };
  for (const Case& c : cases) {
    const POINT p = MenuPlaceAtPoint(c.x, c.y, 115, 63, area);
    EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
  }
  // Beside an owner window: right of it, or left when there is no room.
  bool left = true;
  POINT p = MenuPlaceBeside(RECT{100, 100, 400, 300}, 50, 20, 115, 63, area, &left);
  EXPECT_FALSE(left);
  EXPECT_EQ(p.x, 390);
  EXPECT_EQ(p.y, 143);
  p = MenuPlaceBeside(RECT{800, 650, 1000, 760}, 80, 20, 115, 63, area, &left);
  EXPECT_TRUE(left);
  EXPECT_EQ(p.x, 800 - 115 + 10);
  EXPECT_EQ(p.y, 650 + 80 + 20 - 63 + 7);

  // A real popup at the bottom-right corner of the real work area.
  WorkArea real;
  GetWorkArea(real);
  TrayLikeMenu t;
  const int x = real.left + real.width - 2, y = real.top + real.height - 2;
  t.PopAt(x, y, [](HWND w) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); });
  EXPECT_EQ(t.placed.left, x - 115);
  EXPECT_EQ(t.placed.top, y - 63 + 5);
}

TEST(PopupMenu, EscapeAndDeactivationCloseWithoutAction) {
  TrayLikeMenu t;
  t.PopAt(200, 150, [](HWND w) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); });
  EXPECT_TRUE(t.chosen.empty());

  HWND other = test::MakeWindow(50, 50);
  t.PopAt(200, 150, [other](HWND w) { PostMessageW(w, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other)); });
  EXPECT_TRUE(t.chosen.empty());

  // Another window really taking the activation closes it too.
  ShowWindow(other, SW_SHOWNOACTIVATE);
  t.PopAt(200, 150, [other](HWND) {
    SetTimer(other, 1, 50, [](HWND o, UINT, UINT_PTR id, DWORD) {
      KillTimer(o, id);
      SetForegroundWindow(o);
      SetActiveWindow(o);
    });
  });
  EXPECT_TRUE(t.chosen.empty());

  // Activating a kit menu (a submenu) keeps it open until Escape.
  HWND kitMenu = test::MakeWindow(50, 50);
  SetPropW(kitMenu, kMenuRootProperty, kitMenu);
  int stillOpen = 0;
  t.PopAt(200, 150, [&](HWND w) {
    SendMessageW(w, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(kitMenu));
    test::Pump(20);
    stillOpen = IsWindow(w);
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(stillOpen, 1);
  EXPECT_TRUE(t.chosen.empty());
  RemovePropW(kitMenu, kMenuRootProperty);
  DestroyWindow(kitMenu);
  DestroyWindow(other);
}

TEST(PopupMenu, AcceleratorsAndClicksChooseItemsButSeparatorsAndDisabledItemsDoNot) {
  TrayLikeMenu t;
  // Pressing X (no Alt) chooses "退出(&X)"; lower case works too.
  for (WPARAM key : {WPARAM('X'), WPARAM('x')}) {
    t.chosen.clear();
    t.PopAt(200, 150, [key](HWND w) { PostMessageW(w, WM_KEYDOWN, key, 0); });
    EXPECT_EQ(t.chosen, std::vector<int>{3});
  }
  // A click on the separator leaves the menu open; one on an item chooses it.
  t.chosen.clear();
  int openAfterSeparator = 0;
  t.PopAt(200, 150, [&](HWND w) {
    for (int y : {31, 9}) {  // the separator, then the first item
      SendMessageW(w, WM_MOUSEMOVE, 0, test::Point(50, y));
      SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(50, y));
      SendMessageW(w, WM_LBUTTONUP, 0, test::Point(50, y));
      test::Pump(10);
      if (y == 31) openAfterSeparator = IsWindow(w) && t.chosen.empty();
    }
  });
  EXPECT_EQ(openAfterSeparator, 1);
  EXPECT_EQ(t.chosen, std::vector<int>{1});

  // A disabled item ignores its accelerator and its click.
  t.chosen.clear();
  EXPECT_EQ(t.menu.ItemState(3, kItemDisabled), kItemDisabled);
  t.PopAt(200, 150, [](HWND w) {
    PostMessageW(w, WM_KEYDOWN, 'X', 0);
    SendMessageW(w, WM_MOUSEMOVE, 0, test::Point(50, 40));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(50, 40));
    SendMessageW(w, WM_LBUTTONUP, 0, test::Point(50, 40));
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_TRUE(t.chosen.empty());
}

TEST(PopupMenu, LooksLikeAMenuAndLightsTheHotItem) {
  TrayLikeMenu t;
  t.menu.SetStripColour(ToArgb(RGB(200, 200, 200), 150));
  t.menu.ItemState(1, kItemChecked);
  Argb face = 0, strip = 0, hot = 0, cold = 0, check = 0;
  t.PopAt(200, 150, [&](HWND w) {
    DuiHostWindow* host = HostOf(w);
    face = host->backBuffer.Pixel(60, 36).GetValue();
    strip = host->backBuffer.Pixel(20, 36).GetValue();
    SendMessageW(w, WM_MOUSEMOVE, 0, test::Point(80, 45));  // over "退出(&X)"
    hot = host->backBuffer.Pixel(100, 52).GetValue();
    cold = host->backBuffer.Pixel(100, 12).GetValue();
    // The check mark is drawn in the first item's picture square.
    for (int x = 10; x < 30; ++x)
      for (int y = 9; y < 29; ++y) {
        const Gdiplus::Color c = host->backBuffer.Pixel(x, y);
        if (c.GetR() < 100 && c.GetB() < 140) check = c.GetValue();
      }
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_TRUE(test::ArgbNear(face | 0xFF000000u, 0xFFFFFFFFu, 3));
  // The strip: RGB(200,200,200) at alpha 102 over the white face.
  EXPECT_LT(Gdiplus::Color(strip).GetR(), 245);
  // The hot item carries the highlight colour (a light grey), the others not.
  EXPECT_LT(Gdiplus::Color(hot).GetR(), 235);
  EXPECT_GT(Gdiplus::Color(cold).GetR(), 245);
  EXPECT_NE(check, 0u);
}

TEST(PopupMenu, BesideTheOwnersFocusedControlAndClosedByAChoice) {
  test::HostFixture f(300, 200);
  SetWindowPos(f.window, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  TrayLikeMenu t;
  int popped = 0;
  t.menu.SetPopupCallback([&](HWND w, int atPoint) {
    ++popped;
    GetWindowRect(w, &t.placed);
    t.poppedAtPoint = atPoint;
    PostMessageW(w, WM_KEYDOWN, 'X', 0);
  });
  t.menu.PopupBesideFocus(f.window);  // nothing focused: no popup
  EXPECT_EQ(popped, 0);
  test::RecordingControl field;
  field.Make(f.window, 20, 60, 100, 24);
  f.host.SetFocusControl(&field);
  {
    Watchdog dog(t.menu);
    t.menu.PopupBesideFocus(f.window);
    EXPECT_FALSE(Watchdog::fired()) << "choosing an item must close a menu beside a plain window";
  }
  EXPECT_EQ(popped, 1);
  EXPECT_EQ(t.poppedAtPoint, 0);
  EXPECT_EQ(t.placed.left, 200 + 300 - 10);
  EXPECT_EQ(t.placed.top, 150 + 60 - 7);
  EXPECT_EQ(t.chosen, std::vector<int>{3});
  EXPECT_EQ(GetPropW(f.window, kMenuSubProperty), nullptr);  // the owner forgets the closed popup
}

// A script of steps run inside an open menu's loop from a thread timer:
// each step waits for its condition, then acts. A step left waiting too
// long ends the menu chain, so a fault cannot hang the run.
struct MenuScript {
  struct Step {
    const char* what;
    std::function<bool()> ready;  // null: at once
    std::function<void()> act;
  };
  static MenuScript*& current() {
    static MenuScript* s = nullptr;
    return s;
  }
  void Start() {
    current() = this;
    started = GetTickCount();
    timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
      MenuScript* s = current();
      if (!s || s->next >= s->steps.size()) return;
      Step& step = s->steps[s->next];
      if (!step.ready || step.ready()) {
        s->started = GetTickCount();
        ++s->next;
        step.act();
      } else if (GetTickCount() - s->started > 3000) {
        s->stuck = step.what;
        s->next = s->steps.size();
        if (HWND root = s->root; root && IsWindow(root)) DestroyWindow(root);
      }
    });
  }
  ~MenuScript() {
    KillTimer(nullptr, timer);
    current() = nullptr;
  }
  std::vector<Step> steps;
  size_t next = 0;
  DWORD started = 0;
  UINT_PTR timer = 0;
  HWND root = nullptr;
  std::string stuck;  // the step that never became ready
};

// A root menu with a submenu item in the middle and the submenu it opens.
struct TwoLevelMenu {
  TwoLevelMenu() {
    sub->SetWidth(100);
    sub->AddItem("子一(&O)", {.routine = [this] { chosen.push_back("子一"); }});
    sub->AddItem("子二(&T)", {.routine = [this] { chosen.push_back("子二"); }});
    sub->AddItem("子三", {.routine = [this] { chosen.push_back("子三"); }});
    sub->AddItem("子四", {.routine = [this] { chosen.push_back("子四"); }});
    root.SetWidth(120);
    root.AddItem("第一(&A)", {.routine = [this] { chosen.push_back("第一"); }});
    root.AddItem("更多(&M)", {.kind = kItemSubmenu, .submenu = sub});
    root.AddItem("最后(&L)", {.routine = [this] { chosen.push_back("最后"); }});
  }
  // The submenu window open beside the root, or null.
  HWND Sub() const {
    HWND w = root.OpenWindow() ? static_cast<HWND>(GetPropW(root.OpenWindow(), kMenuSubProperty)) : nullptr;
    return w && IsWindow(w) && IsWindowVisible(w) && !HostOf(w)->Animating() ? w : nullptr;
  }
  DuiControl* RootItem(int n) const {
    DuiHostWindow* host = HostOf(root.OpenWindow());
    DuiControl* c = host ? host->firstControl : nullptr;
    for (int i = 1; c && i < n; ++i) c = c->next;
    return c;
  }
  ControlHandle Active() const { return ControlHandle(GetPropW(root.OpenWindow(), kMenuActiveProperty)); }
  DuiControl* Lit(HWND w) const {
    DuiHostWindow* host = w ? HostOf(w) : nullptr;
    return host ? host->hotControl : nullptr;
  }
  // Runs the script in the menu popped at (x, y).
  void Run(MenuScript& script, int x, int y) {
    root.SetPopupCallback([&](HWND w, int) {
      script.root = w;
      script.Start();
    });
    root.Popup(nullptr, x, y);
    EXPECT_EQ(script.stuck, "") << "the script stopped waiting here";
    EXPECT_EQ(root.OpenWindow(), nullptr);
    EXPECT_FALSE(IsWindow(script.root));
  }

  std::shared_ptr<DuiPopupMenu> sub = std::make_shared<DuiPopupMenu>();
  DuiPopupMenu root;
  std::vector<std::string> chosen;
};

// Hovering a submenu item opens its submenu after 500 ms beside it (right of
// the menu, or left and up at the work area's edges), the item stays marked
// as the open branch, hovering another item closes the branch, and a choice
// in the submenu closes the whole chain.
TEST(PopupMenu, SubmenusOpenByHoverCloseOnLeavingAndAChoiceClosesTheChain) {
  SetCursorPos(2, 2);  // the real pointer stays off the menus
  WorkArea area;
  GetWorkArea(area);
  const struct {
    const char* where;
    int x, y;
    bool left, up;  // where the submenu goes
  } places[] = {
      {"room on every side", 200, 150, false, false},
      {"at the work area's bottom-right corner", area.left + area.width - 150, area.top + area.height - 90 + 5,
       true, true},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    TwoLevelMenu m;
    MenuScript script;
    RECT rootRect{}, subRect{};
    DWORD hovered = 0, opened = 0;
    const LPARAM overMore = MAKELPARAM(40, 8 + 22 + 11), overFirst = MAKELPARAM(40, 8 + 11);
    script.steps = {
        {"hover 更多", nullptr,
         [&] {
           GetWindowRect(m.root.OpenWindow(), &rootRect);
           hovered = GetTickCount();
           SendMessageW(m.root.OpenWindow(), WM_MOUSEMOVE, 0, overMore);
         }},
        {"the submenu opens", [&] { return m.Sub() != nullptr; },
         [&] {
           opened = GetTickCount();
           GetWindowRect(m.Sub(), &subRect);
           EXPECT_EQ(m.Active(), m.RootItem(2)->Handle()) << "the open branch is marked";
           EXPECT_EQ(GetPropW(m.Sub(), kMenuRootProperty), m.root.OpenWindow());
           SendMessageW(m.root.OpenWindow(), WM_MOUSEMOVE, 0, overFirst);  // to another item
         }},
        {"leaving closes it", [&] { return !GetPropW(m.root.OpenWindow(), kMenuSubProperty); },
         [&] {
           EXPECT_EQ(m.Active(), 0u);
           SendMessageW(m.root.OpenWindow(), WM_MOUSEMOVE, 0, overMore);
         }},
        {"back on 更多 it opens again", [&] { return m.Sub() != nullptr; },
         [&] {
           const LPARAM second = MAKELPARAM(40, 8 + 22 + 11);
           SendMessageW(m.Sub(), WM_MOUSEMOVE, 0, second);
           SendMessageW(m.Sub(), WM_LBUTTONDOWN, MK_LBUTTON, second);
           SendMessageW(m.Sub(), WM_LBUTTONUP, 0, second);
         }},
    };
    m.Run(script, place.x, place.y);
    EXPECT_GE(opened - hovered, DWORD(kSubmenuDelay - 20)) << "it opened before the hover time";
    EXPECT_EQ(m.chosen, std::vector<std::string>{"子二"});
    EXPECT_EQ(m.sub->OpenWindow(), nullptr);
    // Beside the item: right of the menu (10 pixels over it) level with the
    // item, or left of it and up when there is no room.
    const int subWidth = 100, subHeight = 16 + 4 * 22, itemTop = rootRect.top + 8 + 22;
    EXPECT_EQ(subRect.right - subRect.left, subWidth);
    EXPECT_EQ(subRect.left, place.left ? rootRect.left - subWidth + 10 : rootRect.right - 10);
    EXPECT_EQ(subRect.top, place.up ? itemTop + 22 - subHeight + 7 : itemTop - 7);
  }
}

// With the real pointer, as a user moves it: resting on 更多 opens its
// submenu, passing over into the submenu keeps it, resting on another item
// of the menu closes it, and a real click chooses.
TEST(PopupMenu, SubmenusFollowTheRealPointer) {
  TwoLevelMenu m;
  MenuScript script;
  RECT root{};
  auto pointTo = [](int x, int y) {
    SetCursorPos(x, y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;  // a zero move: the window under the pointer hears of it
    SendInput(1, &move, sizeof(move));
  };
  script.steps = {
      {"rest on 更多", nullptr,
       [&] {
         GetWindowRect(m.root.OpenWindow(), &root);
         pointTo(root.left + 40, root.top + 8 + 22 + 11);
       }},
      {"the submenu opens", [&] { return m.Sub() != nullptr; },
       [&] {
         RECT sub{};
         GetWindowRect(m.Sub(), &sub);
         pointTo(sub.left + 30, sub.top + 8 + 11);  // into its first item
       }},
      {"inside, its item lights", [&] { return m.Lit(m.Sub()) != nullptr; },
       [&] { pointTo(root.left + 40, root.top + 8 + 11); }},  // back onto 第一
      {"resting elsewhere closes it", [&] { return !GetPropW(m.root.OpenWindow(), kMenuSubProperty); },
       [&] {
         pointTo(root.left + 40, root.top + 8 + 44 + 11);  // 最后
         INPUT click[2] = {};
         click[0].type = click[1].type = INPUT_MOUSE;
         click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
         click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
         SendInput(2, click, sizeof(INPUT));
       }},
  };
  m.Run(script, 300, 200);
  EXPECT_EQ(m.chosen, std::vector<std::string>{"最后"});
  SetCursorPos(2, 2);
}

// Without a mouse: Down lights the items, Right opens the lit submenu with
// its first item lit, Left and Escape close only the submenu, Enter opens it
// again or chooses a command item, which closes the chain.
TEST(PopupMenu, SubmenusOpenAndCloseFromTheKeyboard) {
  SetCursorPos(2, 2);
  TwoLevelMenu m;
  MenuScript script;
  auto key = [](HWND w, int k) { PostMessageW(w, WM_KEYDOWN, WPARAM(k), 0); };
  HWND root = nullptr;
  script.steps = {
      {"light 更多", nullptr,
       [&] {
         root = m.root.OpenWindow();
         key(root, VK_DOWN);
         key(root, VK_DOWN);
         key(root, VK_RIGHT);
       }},
      {"Right opens it", [&] { return m.Sub() != nullptr; },
       [&] {
         EXPECT_EQ(m.Active(), m.RootItem(2)->Handle()) << "更多 is marked as the open branch";
         EXPECT_NE(m.Lit(m.Sub()), nullptr) << "the submenu's first item is lit";
         key(m.Sub(), VK_LEFT);
       }},
      {"Left closes it", [&] { return !GetPropW(root, kMenuSubProperty); },
       [&] {
         EXPECT_EQ(m.Lit(root), m.RootItem(2)) << "back in the menu, the item it opened from is lit";
         key(root, VK_RETURN);
       }},
      {"Enter opens it", [&] { return m.Sub() != nullptr; }, [&] { key(m.Sub(), VK_ESCAPE); }},
      {"Escape closes only the submenu", [&] { return !GetPropW(root, kMenuSubProperty); },
       [&] {
         EXPECT_TRUE(IsWindowVisible(root));
         key(root, VK_DOWN);
         key(root, VK_RETURN);
       }},
  };
  m.Run(script, 200, 150);
  EXPECT_EQ(m.chosen, std::vector<std::string>{"最后"});
}

TEST(PopupMenu, ItemOperationsKeepToValidIndexes) {
  DuiPopupMenu m;
  m.AddItem("复制(&C)", {.sendsCommand = 1, .command = 67});
  EXPECT_TRUE(m.IsValidIndex(1));
  EXPECT_FALSE(m.IsValidIndex(0));
  EXPECT_FALSE(m.IsValidIndex(2));
  EXPECT_EQ(m.ItemText(1), "复制(&C)");
  EXPECT_EQ(m.ItemTextWide(1), L"复制(&C)");
  EXPECT_EQ(m.ItemText(2, std::string("x")), "");
  EXPECT_EQ(m.ItemState(2, 4), 0);
  EXPECT_EQ(m.ItemPicture(0, std::string("png")), "");
  EXPECT_EQ(m.RemoveItem(2), 0);
  EXPECT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.ItemText(1, std::string("粘贴(&P)")), "粘贴(&P)");
  // A strip colour becomes the highlight of items that have none.
  m.AddItem("B", {.highlightColour = 0x80112233});
  m.SetStripColour(0x90445566);
  EXPECT_EQ(m.items[0].highlightColour, 0x90445566u);
  EXPECT_EQ(m.items[1].highlightColour, 0x80112233u);
  m.Clear();
  EXPECT_FALSE(m.IsValidIndex(1));
}

TEST(PopupMenu, EditMenuCopySendsCommand67WithTheFieldUnderTheMouse) {
  DuiPopupMenu& menu = EditMenu();
  ASSERT_EQ(menu.items.size(), 5u);
  EXPECT_EQ(menu.ItemText(2), "复制(&C)");
  EXPECT_EQ(menu.items[3].kind, kItemSeparator);

  test::HostFixture f;
  test::RecordingControl left, field;
  left.Make(f.window, 10, 10, 100, 30);
  field.Make(f.window, 150, 10, 100, 30);
  POINT over{200, 25};
  ClientToScreen(f.window, &over);
  SetCursorPos(over.x, over.y);
  menu.SetPopupCallback([](HWND w, int) { PostMessageW(w, WM_KEYDOWN, 'C', 0); });
  {
    Watchdog dog(menu);
    menu.Popup(f.window);
    EXPECT_FALSE(Watchdog::fired());
  }
  menu.SetPopupCallback(nullptr);
  // The field under the mouse got the focus and then the command.
  EXPECT_EQ(f.host.focusedControl, &field);
  const auto command = std::find_if(field.seen.begin(), field.seen.end(),
                                    [](const test::SeenEvent& e) { return e.code == WM_COMMAND; });
  ASSERT_NE(command, field.seen.end());
  EXPECT_EQ(command->wParam, 67u);
  EXPECT_EQ(command->lParam, LPARAM(field.Handle()));
  EXPECT_EQ(left.Count(WM_COMMAND), 0);
}

}  // namespace
}  // namespace vb
