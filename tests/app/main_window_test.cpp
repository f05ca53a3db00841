// The main window driven as a user drives it: through its handlers and the
// messages its controls get, against the sample service, in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "app/window_wait.h"
#include "base/file_io.h"
#include "base/text.h"
#include "collect/change_report.h"
#include "collect/export.h"
#include "collect/history_store.h"
#include "collect/result_table.h"
#include "collect/run_frame.h"
#include "tests/collect/test_folder.h"
#include "tools/sample-service/sample_service.h"
#include "tests/app/app_test_support.h"
#include "ui/controls/system_button.h"
#include "ui/dialogs/message_box.h"
#include "ui/host/popup.h"
#include "ui/image.h"
#include "ui/gdi_count.h"

namespace vb {
namespace {

// How OwnedWindowCloser answers a question (a box with 是 and 否).
enum class Answer {
  Close,  // like any other window: closed, which is no 是
  Yes,    // a click on 是
  Enter,  // Enter, which presses the focused button
};

// The text of a message box (its label), or empty for another window.
std::string BoxText(HWND box) {
  DuiHostWindow* host = HostOf(box);
  for (DuiControl* c = host ? host->firstControl : nullptr; c; c = c->next) {
    if (c->type == kTypeLabel && c != reinterpret_cast<DuiControl*>(host->titleLabel.get())) {
      return static_cast<DuiLabel*>(c)->Text();
    }
  }
  return {};
}

// The button of a message box with this caption, or null.
DuiControl* BoxButton(HWND box, const std::string& caption) {
  DuiHostWindow* host = HostOf(box);
  for (DuiControl* c = host ? host->firstControl : nullptr; c; c = c->next) {
    if ((c->type == kTypeButton || c->type == kTypeGlowButton) && static_cast<DuiButton*>(c)->Caption() == caption) {
      return c;
    }
  }
  return nullptr;
}

// Closes the windows the main window owns (message boxes, the folder
// picker) a moment after they appear, and keeps their titles and texts;
// a question is answered as told. Runs as a thread timer, so it also runs
// inside their modal loops.
class OwnedWindowCloser {
 public:
  explicit OwnedWindowCloser(HWND owner, int delayMs = 100, Answer answer = Answer::Close)
      : owner_(owner), delayMs_(delayMs), answer_(answer) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 20, Tick);
  }
  ~OwnedWindowCloser() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  std::vector<std::string> titles;     // of every window closed, in order
  std::vector<RECT> places;            // their screen rectangles
  std::vector<int> icons;              // their message-box icons (0: none)
  std::vector<std::string> texts;      // of every message closed (not a question), in order
  std::vector<std::string> questions;  // of every question answered, in order

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active_) active_->Look();
  }
  void Look() {
    const ULONGLONG now = GetTickCount64();
    found_ = nullptr;
    for (HWND owned : OwnedWindows(owner_)) {
      auto done = std::find_if(closed_.begin(), closed_.end(), [&](const Closed& c) { return c.window == owned; });
      if (done == closed_.end()) {
        found_ = owned;
      } else if (now - done->at > 1500) {
        // Still there: the input came before the box took it (say, during
        // its show animation). Once more.
        done->at = now;
        Act(owned);
      }
    }
    if (!found_) return;
    if (found_ != seen_) {
      seen_ = found_;
      seenAt_ = now;
      return;
    }
    if (now - seenAt_ < ULONGLONG(delayMs_)) return;
    // A question takes its answer only once its show animation is over.
    DuiHostWindow* host = HostOf(found_);
    if (answer_ != Answer::Close && host && host->paintingSuspended && BoxButton(found_, "是(&Y)")) return;
    wchar_t title[256] = {};
    GetWindowTextW(found_, title, 256);
    titles.push_back(ToAnsi(title));
    RECT place{};
    GetWindowRect(found_, &place);
    places.push_back(place);
    icons.push_back(int(reinterpret_cast<intptr_t>(GetPropW(found_, kMessageBoxIconProperty))));
    (BoxButton(found_, "是(&Y)") ? questions : texts).push_back(BoxText(found_));
    // Once: the window stays visible while it closes.
    Act(found_);
    closed_.push_back({found_, now});
    seen_ = nullptr;
  }
  // Answers a question as told; closes anything else.
  void Act(HWND window) {
    DuiControl* yes = BoxButton(window, "是(&Y)");
    if (yes && answer_ == Answer::Yes) {
      const LPARAM at = MAKELPARAM(int(yes->rect.X + yes->rect.Width / 2), int(yes->rect.Y + yes->rect.Height / 2));
      SendMessageW(window, WM_MOUSEMOVE, 0, at);
      SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(window, WM_LBUTTONUP, 0, at);
    } else if (yes && answer_ == Answer::Enter) {
      SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    } else {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  }

  static inline OwnedWindowCloser* active_ = nullptr;
  HWND owner_ = nullptr;
  int delayMs_ = 0;
  Answer answer_ = Answer::Close;
  UINT_PTR timer_ = 0;
  HWND found_ = nullptr;
  HWND seen_ = nullptr;
  ULONGLONG seenAt_ = 0;
  struct Closed {
    HWND window;
    ULONGLONG at;  // GetTickCount64 of the last answer
  };
  std::vector<Closed> closed_;  // asked to close already
};

// Runs `action` every few milliseconds on this thread, also inside the
// run's waits and modal loops, while it lives (one at a time).
class TimerHook {
 public:
  explicit TimerHook(std::function<void()> action) : action_(std::move(action)) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 15, Tick);
  }
  ~TimerHook() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active_) active_->action_();
  }
  static inline TimerHook* active_ = nullptr;
  std::function<void()> action_;
  UINT_PTR timer_ = 0;
};

void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) WaitDispatching(nullptr, DWORD(end - GetTickCount64()));
}

// Dispatches this thread's messages until `done` holds or `ms` passed;
// false when it did not come true.
bool PumpUntilDone(const std::function<bool()>& done, DWORD ms = 60000) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    WaitDispatching(nullptr, DWORD(10));
  }
  return true;
}

// The jobs' requests made inline, with a hook that may throw before one.
struct HookedRequests : RequestWait {
  std::string Fetch(const FetchArgs& args) override {
    ++count;
    if (before) before(count);
    return vb::Fetch(args);
  }
  std::atomic<int> count{0};
  std::function<void(int)> before;  // runs on the job's thread
};

// A sample service and a hidden main window against it.
struct WindowRun {
  explicit WindowRun(SampleServiceOptions options = {.stockCount = 40}, std::string logFile = {})
      : service(std::move(options)) {
    EXPECT_TRUE(service.Start());
    settings.services = Services::Classic;
    settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
    settings.restMs = 0;
    EXPECT_TRUE(window.Create({.show = false, .quitOnDestroy = false, .logFile = std::move(logFile)}));
  }
  // Clicks "开 始" for a kind, which returns at once, and lets the window
  // go on until the run's end is taken; the run's message is closed.
  const RunOutcome& Run(int kind, int dataNumber = 1) {
    window.SelectKind(kind);
    window.SelectDataNumber(dataNumber);
    OwnedWindowCloser closer(window.Window());
    window.OnStartClicked();
    EXPECT_TRUE(PumpUntilDone([&] { return !window.Running(); }));
    boxes = closer.titles;
    return window.Controller().LastRun();
  }
  bool Idle() {
    return window.startButton.Caption() == "开 始" && !window.runProgressBar.visible && !window.countLabel.visible &&
           !window.percentLabel.visible && window.hintLabel.visible && window.formatLabel.visible;
  }

  SampleService service;
  test::TestFolder historyFolder;  // the window's run history is its own
  Settings settings = [this] {
    Settings given;
    given.history = historyFolder.File("history.db");
    return given;
  }();
  HookedRequests requests;
  MainWindow window{settings, &requests};
  std::vector<std::string> boxes;  // titles of the message boxes closed by the last Run
};

Gdiplus::RectF RectOf(DuiControl& c) { return c.rect; }

TEST(MainWindow, StartsIdleWithEveryControlInPlace) {
  WindowRun run;
  MainWindow& w = run.window;
  RECT frame{};
  GetWindowRect(w.Window(), &frame);
  EXPECT_EQ(frame.left, kMainLayout.left);
  EXPECT_EQ(frame.top, kMainLayout.top);
  EXPECT_EQ(frame.right - frame.left, kMainLayout.width);
  EXPECT_EQ(frame.bottom - frame.top, kMainLayout.height);
  wchar_t title[64] = {};
  GetWindowTextW(w.Window(), title, 64);
  EXPECT_EQ(ToAnsi(title), "VellbrookV2.3");

  // Every control, the title-bar buttons too, where the layout table says.
  const MainWindowLayout& l = kMainLayout;
  auto titleButton = [&](int kind) -> DuiControl* {
    for (DuiControl* c = FindControl(w.Window(), nullptr, kTypeSystemButton); c;
         c = FindControl(w.Window(), c, kTypeSystemButton)) {
      if (static_cast<DuiSystemButton*>(c)->kind == kind) return c;
    }
    return nullptr;
  };
  const std::pair<DuiControl*, LayoutPlace> places[] = {
      {&w.kindSelector, l.kindSelector},     {&w.dataNumberSelector, l.dataNumberSelector},
      {&w.runProgressBar, l.runProgressBar}, {&w.countLabel, l.countLabel},
      {&w.percentLabel, l.percentLabel},     {&w.resultList, l.resultList},
      {&w.exportPathField, l.exportPathField}, {&w.startButton, l.startButton},
      {&w.exportButton, l.exportButton},     {&w.hintLabel, l.hintLabel},
      {&w.formatLabel, l.formatLabel},       {titleButton(kFlagClose), l.closeButton},
      {titleButton(kFlagMinimise), l.minimiseButton}, {titleButton(kFlagSkinButton), l.skinButton},
      {titleButton(kFlagSettings), l.settingsButton},
  };
  for (const auto& [control, place] : places) {
    ASSERT_NE(control, nullptr);
    const Gdiplus::RectF r = RectOf(*control);
    EXPECT_EQ((std::array{r.X, r.Y, r.Width, r.Height}), (std::array{place.x, place.y, place.width, place.height}))
        << "control of type " << control->type;
  }
  EXPECT_EQ(w.runProgressBar.maximum, 100);
  EXPECT_EQ(w.runProgressBar.position, 0);
  EXPECT_FALSE(w.exportPathField.visible);
  EXPECT_EQ(w.ExportPath(), w.ExportStartFolder());  // the program's folder
  EXPECT_EQ(w.iconList.ImageWidth(), 77);
  EXPECT_EQ(w.iconList.ImageHeight(), 10);

  // Kind 1 selected, the data-number selector disabled at its first entry.
  EXPECT_EQ(w.SelectedKind(), 1);
  EXPECT_EQ(w.kindSelector.Text(), "同花顺 - 主营概念");
  ASSERT_EQ(w.kindSelector.ItemCount(), 4);
  EXPECT_EQ(w.kindSelector.ItemText(4), "东  财 - 主控成本");
  ASSERT_EQ(w.dataNumberSelector.ItemCount(), 20);
  EXPECT_EQ(w.dataNumberSelector.ItemText(20), "20");
  EXPECT_EQ(w.SelectedDataNumber(), 1);
  EXPECT_TRUE(w.dataNumberSelector.disabled);
  EXPECT_TRUE(run.Idle());
  EXPECT_EQ(w.exportButton.Caption(), "导 出");
  EXPECT_EQ(w.hintLabel.Text(), "注意事项： 主营概念数据号默认2|3 , 主营业务、概念题材自定义");
  EXPECT_EQ(w.formatLabel.Text(), "           设置数据号[1],输出格式 0|000001|3|MSCI概念,|0.000 ");  // kind 1's line
  // The notes as opaque as the grey skin needs to read them.
  EXPECT_EQ(w.hintLabel.TextColour() & 0xFFFFFF, ToArgb(0xECECEC) & 0xFFFFFF);
  EXPECT_GE(w.hintLabel.TextColour() >> 24, 150u);
  EXPECT_EQ(w.countLabel.TextColour(), ToArgb(0xECECEC));
  EXPECT_EQ(w.startButton.TextColour(), ToArgb(0x606060));
  EXPECT_EQ(w.host.windowAlpha, 250);
  EXPECT_EQ(w.host.skinColour, 0x808080u);

  // The title-bar buttons from the right: close, minimise, skin colour,
  // settings, each with its tooltip.
  std::vector<std::pair<int, std::string>> buttons;
  for (DuiControl* c = FindControl(w.Window(), nullptr, kTypeSystemButton); c;
       c = FindControl(w.Window(), c, kTypeSystemButton)) {
    buttons.emplace_back(static_cast<DuiSystemButton*>(c)->kind, c->Tooltip());
  }
  const std::vector<std::pair<int, std::string>> expected{
      {kFlagClose, "关闭"}, {kFlagMinimise, "最小化"}, {kFlagSkinButton, "皮肤颜色"}, {kFlagSettings, "系统设置"}};
  EXPECT_EQ(buttons, expected);

  // The list is drawn under everything, the progress texts over the bar.
  EXPECT_EQ(w.host.firstControl, &w.resultList);
  EXPECT_EQ(w.resultList.ColumnCount(), 6);
  bool barSeen = false;
  for (DuiControl* c = w.host.firstControl; c; c = c->next) {
    if (c == &w.runProgressBar) barSeen = true;
    if (c == &w.countLabel || c == &w.percentLabel) {
      EXPECT_TRUE(barSeen);
    }
  }
  EXPECT_EQ(w.ExportStartFolder().empty(), false);
  // A bad option's message names it.
  Settings settings;
  const std::vector<std::string> args{"--rest-ms", "soon"};
  EXPECT_NE(UsageMessage(LoadSettings(settings, args)).find("--rest-ms"), std::string::npos);
  // The window takes the console twin's settings, the retries among them.
  EXPECT_EQ(LoadSettings(settings, std::vector<std::string>{"--retries", "3"}), "");
  EXPECT_EQ(settings.retries, 3);
  EXPECT_NE(UsageMessage(LoadSettings(settings, std::vector<std::string>{"--retries", "9"})).find("VELLBROOK_RETRIES"),
            std::string::npos);
}

// Every text of the window, measured from its drawn pixels, keeps a
// contrast of 3:1 under the default skin and the skins the skin-colour
// button can draw; the progress texts at any fill of the bar, with the
// widest count there can be.
TEST(MainWindow, EveryTextStaysReadableUnderEverySkinItCanHave) {
  WindowRun run;
  MainWindow& w = run.window;
  ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  uint32_t state = 0x2468ACE1;
  std::vector<Colour> skins{kDefaultSkin, RGB(0, 0, 80), RGB(24, 24, 24), RGB(120, 40, 40)};
  for (int i = 0; i < 6; ++i) skins.push_back(RandomReadableSkin(state));
  // The kinds of colour that made texts vanish are never drawn.
  for (Colour unreadable : {Colour(RGB(255, 192, 203)), Colour(0xF0F0F0), Colour(RGB(90, 200, 90))}) {
    EXPECT_FALSE(ReadableSkin(unreadable)) << std::hex << unreadable;
  }
  auto area = [](const DuiControl& c, int inset = 0, int right = 0) {
    return RECT{LONG(c.rect.X) + inset, LONG(c.rect.Y) + inset,
                LONG(std::min(c.rect.X + c.rect.Width, 795.0f)) - inset - right, LONG(c.rect.Y + c.rect.Height) - inset};
  };
  auto band = [](const DuiControl& c) { return test::CaptionBand(c.rect.X, c.rect.Y, c.rect.Width, c.rect.Height); };
  for (Colour skin : skins) {
    SCOPED_TRACE(testing::Message() << "skin " << std::hex << skin);
    EXPECT_TRUE(ReadableSkin(skin));
    w.ApplySkin(skin, 0);
    w.ShowProgress(false);
    w.ShowNotes(true);
    Pump(60);
    const DibSurface& s = w.host.backBuffer;
    const struct {
      const char* what;
      RECT area;
      bool light;
    } idle[] = {
        {"title", area(*w.host.titleLabel), true},
        {"hint", area(w.hintLabel), true},
        {"format", area(w.formatLabel), true},
        {"开 始", band(w.startButton), false},
        {"导 出", band(w.exportButton), false},
        {"kind", area(w.kindSelector, 2, 22), false},
        {"data number", area(w.dataNumberSelector, 2, 22), false},
    };
    for (const auto& t : idle) EXPECT_GE(test::DrawnTextContrast(s, t.area, t.light), kMinContrast) << t.what;

    w.ShowNotes(false);
    w.ShowProgress(true);
    w.SetCountText("[99999/199998]");
    w.SetPercentText("已完成：100% 剩余约1小时25分");
    for (int fill : {1, 50, 100}) {
      w.SetProgressValue(fill);
      Pump(60);
      EXPECT_GE(test::DrawnTextContrast(s, area(w.countLabel), true), kMinContrast) << "count";
      EXPECT_GE(test::DrawnTextContrast(s, area(w.percentLabel, 3), false), kMinContrast) << "percent at " << fill;
    }
  }
  // The widest count and the waiting texts fit their label, which ends
  // before the bar.
  // (A label draws its text 2 pixels in from each side.)
  auto textWidth = [&](DuiLabel& label, const std::string& text) {
    const std::wstring wide = ToWide(text);
    Gdiplus::RectF box;
    w.host.backBuffer.Graphics()->MeasureString(wide.c_str(), int(wide.size()), label.Font(), Gdiplus::PointF(0, 0),
                                                label.StringFormat(), &box);
    return box.Width;
  };
  for (const char* text : {"[99999/199998]", kFetchingStockList, kFetchingCostData}) {
    EXPECT_LE(textWidth(w.countLabel, text), w.countLabel.rect.Width - 4) << text;
  }
  EXPECT_LE(w.countLabel.rect.X + w.countLabel.rect.Width, w.runProgressBar.rect.X);
  EXPECT_LE(textWidth(w.percentLabel, "已完成：100% 剩余约59分50秒"), w.percentLabel.rect.Width - 4);
  ShowWindow(w.Window(), SW_HIDE);
}

// The pixels of `area` as `surface` shows them (over black).
std::vector<Colour> AreaPixels(const DibSurface& surface, RECT area) {
  std::vector<Colour> pixels;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t p = surface.PremultipliedPixel(x, y);
      pixels.push_back(RGB((p >> 16) & 255, (p >> 8) & 255, p & 255));
    }
  }
  return pixels;
}

// Every control that takes the focus shows a mark while it has it, under
// every skin the window can have: enough of the pixels that change when Tab
// focuses it reach 3:1 against what they showed before.
TEST(MainWindow, EveryFocusMarkShowsUnderEverySkinItCanHave) {
  WindowRun run;
  MainWindow& w = run.window;
  ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  w.SelectKind(kKindMainBusiness);  // the data number takes the focus too
  uint32_t state = 0x13579BDF;
  std::vector<Colour> skins{kDefaultSkin, RGB(0, 0, 80), RGB(24, 24, 24), RGB(120, 40, 40)};
  for (int i = 0; i < 6; ++i) skins.push_back(RandomReadableSkin(state));
  DuiControl* const controls[] = {&w.resultList, &w.kindSelector, &w.dataNumberSelector, &w.startButton,
                                  &w.exportButton};
  constexpr int kMarkPixels = 40;  // a mark along one side of a 70 x 25 button is more
  for (Colour skin : skins) {
    SCOPED_TRACE(testing::Message() << "skin " << std::hex << skin);
    w.ApplySkin(skin, 0);
    for (DuiControl* c : controls) {
      // Focused elsewhere first; the mark is what Tab's focus changes. The
      // look before is taken once the control's fade from an earlier focus
      // change has ended: its frames are 60 ms apart, so two samples that
      // match only show that no frame came between them.
      w.host.SetFocusControl(c == controls[0] ? controls[1] : controls[0], true);
      const RECT area{LONG(c->rect.X) - 2, LONG(c->rect.Y) - 2, LONG(std::min(c->rect.X + c->rect.Width, 798.0f)) + 2,
                      LONG(c->rect.Y + c->rect.Height) + 2};
      std::vector<Colour> before;
      ASSERT_TRUE(PumpUntilDone([&] {
        const std::vector<Colour> now = AreaPixels(w.host.backBuffer, area);
        const bool settled = now == before;
        before = now;
        return settled && !w.host.Animating() && !c->TransitionRunning();
      }, 5000));
      w.host.SetFocusControl(c, true);
      ASSERT_EQ(w.host.focusedControl, c);
      int marked = 0;
      PumpUntilDone([&] {
        const std::vector<Colour> after = AreaPixels(w.host.backBuffer, area);
        marked = 0;
        for (size_t i = 0; i < after.size(); ++i) marked += ContrastRatio(after[i], before[i]) >= kMinContrast;
        return marked >= kMarkPixels;
      }, 3000);
      EXPECT_GE(marked, kMarkPixels) << "control at x " << c->rect.X;
    }
  }
  ShowWindow(w.Window(), SW_HIDE);
}

// Tab's first stop, the result list, shows that it has the focus: a light
// line inside its border, gone when the focus moves on.
TEST(MainWindow, TheFocusedListShowsAFocusMark) {
  WindowRun run;
  MainWindow& w = run.window;
  ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  const int x = int(w.resultList.rect.X) + 1, y = int(w.resultList.rect.Y + w.resultList.rect.Height / 2);
  auto green = [&] {
    Pump(100);
    return int(w.host.backBuffer.Pixel(x, y).GetGreen());
  };
  const int before = green();
  w.host.SetFocusControl(&w.resultList, true);  // as Tab focuses it
  ASSERT_EQ(w.host.focusedControl, &w.resultList);
  EXPECT_GT(green(), before + 40);
  w.host.SetFocusControl(&w.startButton, true);
  EXPECT_LE(std::abs(green() - before), 4);
  ShowWindow(w.Window(), SW_HIDE);
}

// The skin-colour button draws readable skins and remembers them;
// "恢复默认皮肤" brings the grey back.
TEST(MainWindow, SkinsAreReadableRememberedAndResettable) {
  test::TestFolder folder;
  const std::string path = folder.File("choices.json");
  const Settings settings;
  MainWindow w(settings);
  ASSERT_TRUE(w.Create({.show = false, .quitOnDestroy = false, .choicesFile = path}));
  DuiControl* skinButton = nullptr;
  for (DuiControl* b = FindControl(w.Window(), nullptr, kTypeSystemButton); b;
       b = FindControl(w.Window(), b, kTypeSystemButton)) {
    if (static_cast<DuiSystemButton*>(b)->kind == kFlagSkinButton) skinButton = b;
  }
  ASSERT_NE(skinButton, nullptr);
  Colour last = w.host.skinColour;
  for (int i = 0; i < 5; ++i) {
    w.OnTitleButtonClicked(skinButton);
    EXPECT_NE(w.host.skinColour, last);
    last = w.host.skinColour;
    EXPECT_TRUE(ReadableSkin(last));
    EXPECT_EQ(w.startButton.TextColour(), TextColoursFor(last).buttons);
    EXPECT_EQ(LoadRememberedChoices(path).skinColour, last);
  }
  DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
  const int index = test::MenuItemIndex(menu, "恢复默认皮肤");
  ASSERT_NE(index, 0);
  ASSERT_TRUE(menu.items[size_t(index - 1)].routine);
  menu.items[size_t(index - 1)].routine();
  EXPECT_EQ(w.host.skinColour, kDefaultSkin);
  EXPECT_EQ(LoadRememberedChoices(path).skinColour, kDefaultSkin);
}

// A new run shows nothing of the last one: the bar at 0 and the count
// label waiting for the stock list until the first stock is counted.
TEST(MainWindow, ANewRunStartsFromZero) {
  WindowRun run({.stockCount = 10, .latencyMs = 300});
  MainWindow& w = run.window;
  ASSERT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  ASSERT_EQ(w.countLabel.Text(), "[10/10]");
  bool seen = false, stale = false;
  {
    TimerHook hook([&] {
      // Running with the progress on show, no stock counted yet.
      if (!w.JobRunning() || w.Table().RowCount() > 0 || !w.runProgressBar.visible) return;
      seen = true;
      if (w.runProgressBar.position != 0 || w.countLabel.Text() != kFetchingStockList ||
          !w.percentLabel.Text().empty()) {
        stale = true;
      }
    });
    run.Run(kKindMainBusiness);
  }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(stale);
}

// The confirmation and the messages open over the window wherever it was
// moved; during a run the confirmation asks about the run; failures carry
// the warning icon, successes the information icon.
TEST(MainWindow, ConfirmationAndMessagesOpenOverTheMovedWindow) {
  WindowRun run({.stockCount = 30, .latencyMs = 40});
  MainWindow& w = run.window;
  SetWindowPos(w.Window(), nullptr, 140, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  auto centredOverWindow = [&](const RECT& r) {
    RECT main{};
    GetWindowRect(w.Window(), &main);
    return std::abs((r.left + r.right) - (main.left + main.right)) <= 1 &&
           std::abs((r.top + r.bottom) - (main.top + main.bottom)) <= 1;
  };
  {
    OwnedWindowCloser closer(w.Window());
    w.ShowInfo("数据导出失败：文件被占用");
    w.ShowInfo("主营业务数据更新完毕！");
    ASSERT_EQ(closer.places.size(), 2u);
    for (const RECT& r : closer.places) EXPECT_TRUE(centredOverWindow(r));
    EXPECT_EQ(closer.icons, (std::vector<int>{kIconWarning, kIconInformation}));
  }
  EXPECT_EQ(NoticeIcon("数据采集未完成：已处理12条，应为10条，请重试！"), kIconWarning);
  EXPECT_EQ(NoticeIcon(kStockListFailed), kIconWarning);
  EXPECT_EQ(NoticeIcon("数据采集出错：内存不足，请重试！"), kIconWarning);
  EXPECT_EQ(NoticeIcon("主营业务数据更新完毕！，但3只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！"), kIconWarning);
  EXPECT_EQ(NoticeIcon("数据导出完成！"), kIconInformation);

  // What the screen shows of the title bar, away from the confirmation.
  auto titleBarGrey = [&] {
    RECT main{};
    GetWindowRect(w.Window(), &main);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, main.left + 300, main.top + 16);
    ReleaseDC(nullptr, screen);
    return int(GetGValue(c));
  };
  Pump(300);
  const int undimmed = titleBarGrey();

  // Idle: the plain question, centred over the window, the window dimmed.
  ConfirmWindow& confirm = w.trayAndClose.Confirmation();
  SendMessageW(w.Window(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(confirm.IsOpen());
  RECT r{};
  GetWindowRect(confirm.Window(), &r);
  EXPECT_TRUE(centredOverWindow(r)) << r.left << "," << r.top;
  EXPECT_EQ(confirm.Question().Text(), kConfirmQuestion);
  Pump(300);
  EXPECT_LT(titleBarGrey(), undimmed - 30) << "not dimmed";
  confirm.CancelButton().SendEvent(kEventClicked);
  Pump(400);

  // During a run: the question about the run.
  std::string asked;
  int dimmedDuringRun = 0;
  ULONGLONG openedAt = 0;
  {
    // Slow to close the completion message: the confirmation and its
    // dimming are looked at first.
    OwnedWindowCloser closer(w.Window(), 1500);
    TimerHook hook([&] {
      if (!asked.empty() || w.Table().RowCount() < 3) return;
      if (!openedAt) {
        openedAt = GetTickCount64();
        SendMessageW(w.Window(), WM_CLOSE, 0, 0);
        return;
      }
      if (confirm.IsOpen() && GetTickCount64() - openedAt >= 300) {
        asked = confirm.Question().Text();
        dimmedDuringRun = titleBarGrey();
        confirm.CancelButton().SendEvent(kEventClicked);
      }
    });
    w.SelectKind(kKindMainBusiness);
    w.OnStartClicked();
    EXPECT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
  }
  EXPECT_EQ(asked, QuestionLines(kConfirmRunQuestion));
  EXPECT_LT(dimmedDuringRun, undimmed - 30) << "not dimmed during the run";
  EXPECT_EQ(w.Controller().LastRun().result, RunResult::Completed) << "取 消 lets the run go on";
  ShowWindow(w.Window(), SW_HIDE);
}

TEST(MainWindow, KindChangesToggleTheDataNumberSelectorAndKeepItsEntry) {
  WindowRun run;
  MainWindow& w = run.window;
  for (int kind : {2, 3, 4}) {
    w.SelectKind(kind);
    EXPECT_FALSE(w.dataNumberSelector.disabled) << kind;
  }
  w.SelectDataNumber(7);
  w.SelectKind(1);
  EXPECT_TRUE(w.dataNumberSelector.disabled);
  EXPECT_EQ(w.SelectedDataNumber(), 7);
  w.SelectKind(3);
  EXPECT_EQ(w.SelectedDataNumber(), 7);
  // A pick in the selector's drop-down reaches the handler too.
  for (int kind : {4, 1}) {
    w.kindSelector.CurrentIndex(kind);
    w.kindSelector.onSelectionChanged(kind);
    EXPECT_EQ(w.SelectedKind(), kind);
  }
  EXPECT_TRUE(w.dataNumberSelector.disabled);
}

// The format note shows the line the chosen kind writes with data number
// 1: kind 1 five fields (its 2 or 3 third), the others four.
TEST(MainWindow, TheFormatNoteFollowsTheKind) {
  WindowRun run;
  MainWindow& w = run.window;
  const struct {
    int kind;
    const char* line;
  } cases[] = {
      {1, "0|000001|3|MSCI概念,|0.000"},
      {2, "0|000001|商业银行业务|0.000"},
      {3, "0|000001|MSCI概念,|0.000"},
      {4, "0|000001|行业内:60分, 机构参与度为:35.2%…|0.000"},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      // Through the selector's handler, as a pick in its drop-down does.
      w.kindSelector.CurrentIndex(c.kind);
      w.kindSelector.onSelectionChanged(c.kind);
      const std::string note = w.formatLabel.Text();
      EXPECT_NE(note.find(std::string("设置数据号[1],输出格式 ") + c.line), std::string::npos) << note;
      const std::string line = note.substr(note.find("0|"));
      EXPECT_EQ(std::count(line.begin(), line.end(), '|'), c.kind == 1 ? 4 : 3) << c.kind;
    }
  }
  w.SelectKind(3);  // a preset (the remembered kind) too
  EXPECT_NE(w.formatLabel.Text().find("0|000001|MSCI概念,|0.000"), std::string::npos);
}

// The kind and data-number selectors are disabled from the start of a run
// to its end (a choice then would only apply to the next run), and come
// back as the kind wants them.
TEST(MainWindow, SelectorsAreDisabledDuringARun) {
  WindowRun run({.stockCount = 20, .latencyMs = 20});
  MainWindow& w = run.window;
  for (const int kind : {kKindMainBusiness, kKindMainConcept}) {
    SCOPED_TRACE(kind);
    w.SelectKind(kind);
    OwnedWindowCloser closer(w.Window());
    int looks = 0;
    bool enabledDuringRun = false;
    TimerHook hook([&] {
      if (!w.Running() || w.RunEndWaiting() || !w.JobRunning()) return;
      ++looks;
      if (!w.kindSelector.disabled || !w.dataNumberSelector.disabled) enabledDuringRun = true;
    });
    w.OnStartClicked();
    EXPECT_TRUE(w.kindSelector.disabled);
    EXPECT_TRUE(w.dataNumberSelector.disabled);
    // A click on the disabled kind selector opens no drop-down.
    const Gdiplus::RectF r = w.kindSelector.rect;
    const LPARAM at = MAKELPARAM(int(r.X + r.Width / 2), int(r.Y + r.Height / 2));
    PostMessageW(w.Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(w.Window(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
    EXPECT_GT(looks, 0);
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_FALSE(w.kindSelector.dropped);
    EXPECT_EQ(closer.titles.size(), 1u) << "the run's message only";
    EXPECT_FALSE(w.kindSelector.disabled);
    EXPECT_EQ(w.dataNumberSelector.disabled, kind == kKindMainConcept);
  }
}

// The boxes the main window shows now: its message boxes and the quit
// question.
std::vector<HWND> OpenBoxes(MainWindow& w) {
  std::vector<HWND> boxes;
  for (HWND owned : OwnedWindows(w.Window())) {
    const bool box = reinterpret_cast<intptr_t>(GetPropW(owned, kPopupKindProperty)) == kPopupMessageBox;
    if (box || owned == w.trayAndClose.Confirmation().Window()) boxes.push_back(owned);
  }
  return boxes;
}

// Answers the main window's boxes by keys, once each is fully shown: a
// question by the letter Y (是), a message by Enter; keeps the texts in
// order and the most boxes seen at once. A box for which `hold` holds
// stays open for now.
struct BoxAnswerer {
  explicit BoxAnswerer(MainWindow& window) : w(window) {}
  void Look() {
    const std::vector<HWND> boxes = OpenBoxes(w);
    most = std::max(most, boxes.size());
    if (boxes.size() != 1 || boxes[0] == w.trayAndClose.Confirmation().Window()) return;
    const HWND box = boxes[0];
    DuiHostWindow* host = HostOf(box);
    if (!host || host->Animating() || box == answered) return;
    const std::string text = BoxText(box);
    if (hold && hold(text)) return;
    answered = box;
    texts.push_back(text);
    if (BoxButton(box, "是(&Y)")) {
      SendMessageW(box, WM_CHAR, 'y', 0);
    } else {
      SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    }
  }
  MainWindow& w;
  std::function<bool(const std::string&)> hold;
  std::vector<std::string> texts;
  size_t most = 0;
  HWND answered = nullptr;
};

// Clicks "开 始" with posted mouse messages, as the window's queue gets a
// user's click, and waits for that run to end (its message answered).
void ClickStartAndWait(MainWindow& w, BoxAnswerer& boxes) {
  const Gdiplus::RectF r = w.startButton.rect;
  const LPARAM at = MAKELPARAM(int(r.X + r.Width / 2), int(r.Y + r.Height / 2));
  PostMessageW(w.Window(), WM_MOUSEMOVE, 0, at);
  PostMessageW(w.Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(w.Window(), WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(PumpUntilDone([&] { return w.Running(); }, 10000)) << "the click was lost";
  EXPECT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
  EXPECT_EQ(boxes.texts.back(), "主营业务数据更新完毕！");
}

// A run that ends while another box is open (the export's message, the
// quit question) shows its message only once that box has gone: never two
// boxes at once. The quit question turns to the idle question when its
// run ends. Every box is answered by keys, and afterwards the window takes
// a click.
TEST(MainWindow, ARunEndingUnderAnOpenBoxShowsItsMessageAfterIt) {
  {
    SCOPED_TRACE("under the export's message");
    WindowRun run({.stockCount = 30, .latencyMs = 30});
    MainWindow& w = run.window;
    ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
    test::TestFolder folder;
    w.pickFolder = [&](const FolderPickerArgs&) { return folder.path(); };
    w.SelectKind(kKindMainBusiness);
    BoxAnswerer boxes(w);
    // The export's message stays open until the run has ended under it.
    boxes.hold = [&](const std::string& text) { return text.starts_with("数据导出完成") && !w.RunEndWaiting(); };
    bool exported = false;
    TimerHook hook([&] {
      if (!exported && w.Table().RowCount() >= 5) {
        exported = true;
        w.OnExportClicked();
        return;
      }
      boxes.Look();
    });
    w.OnStartClicked();
    ASSERT_TRUE(PumpUntilDone([&] { return !w.Running() && !w.Controller().IsExporting(); }));
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_TRUE(boxes.texts[0].starts_with("数据采集尚未完成（已采集")) << boxes.texts[0];
    EXPECT_TRUE(boxes.texts[1].starts_with("数据导出完成！")) << boxes.texts[1];
    EXPECT_EQ(boxes.texts[2], "主营业务数据更新完毕！");
    EXPECT_EQ(boxes.most, 1u);
    boxes.hold = nullptr;
    ClickStartAndWait(w, boxes);
    EXPECT_EQ(boxes.most, 1u);
    ShowWindow(w.Window(), SW_HIDE);
  }
  {
    SCOPED_TRACE("under the quit question");
    WindowRun run({.stockCount = 30, .latencyMs = 30});
    MainWindow& w = run.window;
    ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
    ConfirmWindow& confirm = w.trayAndClose.Confirmation();
    w.SelectKind(kKindMainBusiness);
    BoxAnswerer boxes(w);
    bool asked = false, focusMarked = false;
    std::string duringRun, afterRun;
    TimerHook hook([&] {
      if (!asked && w.Table().RowCount() >= 5) {
        asked = true;
        PostMessageW(w.Window(), WM_CLOSE, 0, 0);
        return;
      }
      if (confirm.IsOpen() && !confirm.Closing() && !confirm.Host().Animating()) {
        if (duringRun.empty()) duringRun = confirm.Question().Text();
        if (!w.RunEndWaiting()) return;
        afterRun = confirm.Question().Text();
        focusMarked = confirm.Host().rememberedControl == &confirm.CancelButton();
        SendMessageW(confirm.Window(), WM_KEYDOWN, VK_RETURN, 0);  // 取 消, focused
        return;
      }
      boxes.Look();
    });
    w.OnStartClicked();
    ASSERT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
    EXPECT_EQ(duringRun, QuestionLines(kConfirmRunQuestion));
    EXPECT_EQ(afterRun, QuestionLines(kConfirmQuestion));
    EXPECT_TRUE(focusMarked);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"主营业务数据更新完毕！"});
    EXPECT_EQ(boxes.most, 1u);
    EXPECT_EQ(w.Controller().LastRun().result, RunResult::Completed);
    EXPECT_EQ(w.trayAndClose.Dimming(), nullptr);
    ClickStartAndWait(w, boxes);
    ShowWindow(w.Window(), SW_HIDE);
  }
}

// `upper` is above `lower` in the order of top-level windows.
bool Above(HWND upper, HWND lower) {
  for (HWND h = GetWindow(upper, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == lower) return true;
  }
  return false;
}

// A close of the main window while another of its boxes is open (the
// tray menu's "退出(&X)" chosen by its letter, a WM_CLOSE as Alt+F4 or the
// taskbar sends it) brings that box to the front, above the window, and
// the quit question opens only once the box and what waited for it (the
// run's message) have been answered; a second start of the program shows
// the window with the box in front of it and asks nothing. Never two
// boxes at once; every box is answered by keys, and afterwards the window
// takes a click.
TEST(MainWindow, AQuitAskedUnderAnOpenBoxWaitsForIt) {
  enum class Box { ExportMessage, RunMessage, ExportQuestionDuringRun };
  enum class Ask { TrayMenuExit, CloseMessage, SecondStart, ExportChangesItem };
  const struct {
    const char* name;
    Box box;
    Ask ask;
    const char* boxStart;               // the start of the open box's text
    std::vector<std::string> thenStart;  // the boxes after it, before the quit question
  } cases[] = {
      {"tray 退出 under the export's message", Box::ExportMessage, Ask::TrayMenuExit, "数据导出完成！", {}},
      {"tray 退出 under the run's message", Box::RunMessage, Ask::TrayMenuExit, "主营业务数据更新完毕！", {}},
      {"tray 退出 under the export's question during a run", Box::ExportQuestionDuringRun, Ask::TrayMenuExit,
       "数据采集尚未完成（已采集", {"数据导出完成！", "主营业务数据更新完毕！"}},
      {"WM_CLOSE under the export's message", Box::ExportMessage, Ask::CloseMessage, "数据导出完成！", {}},
      {"a second start under the run's message", Box::RunMessage, Ask::SecondStart, "主营业务数据更新完毕！", {}},
      {"tray 导出近期变化 under the export's message", Box::ExportMessage, Ask::ExportChangesItem, "数据导出完成！",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run({.stockCount = 30, .latencyMs = 30});
    MainWindow& w = run.window;
    ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
    test::TestFolder folder;
    int picks = 0, picksAtAsk = 0, picksAtAnswer = 0;
    w.pickFolder = [&](const FolderPickerArgs&) {
      ++picks;
      return folder.path();
    };
    if (c.box == Box::ExportMessage) {
      ASSERT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
    }
    w.SelectKind(kKindMainBusiness);
    ConfirmWindow& confirm = w.trayAndClose.Confirmation();
    const bool asks = c.ask == Ask::TrayMenuExit || c.ask == Ask::CloseMessage;
    enum class Step { WaitForBox, MenuUp, Asked, QuestionOpen, Done } step = Step::WaitForBox;
    HWND box = nullptr;
    size_t most = 0;
    bool exported = false, boxInFront = false, boxActive = false, windowShown = false;
    std::string boxText, question;
    // The boxes after the first; the export's message stays open until
    // the run has ended under it.
    BoxAnswerer then(w);
    then.hold = [&](const std::string& text) { return text.starts_with("数据导出完成") && !w.RunEndWaiting(); };
    // A step that never comes would leave a box's modal loop running: past
    // the deadline every box is closed and the step is kept.
    const ULONGLONG deadline = GetTickCount64() + 30000;
    std::optional<Step> stuckAt;
    std::optional<TimerHook> hook;
    hook.emplace([&] {
      const std::vector<HWND> boxes = OpenBoxes(w);
      most = std::max(most, boxes.size());
      if (step != Step::Done && GetTickCount64() > deadline) {
        stuckAt = step;
        step = Step::Done;
        confirm.Destroy();
        for (HWND open : boxes) PostMessageW(open, WM_CLOSE, 0, 0);
        return;
      }
      switch (step) {
        case Step::WaitForBox: {
          if (c.box == Box::ExportQuestionDuringRun && !exported && w.Table().RowCount() >= 5) {
            exported = true;
            w.OnExportClicked();
            return;
          }
          if (boxes.size() != 1 || boxes[0] == confirm.Window() || HostOf(boxes[0])->Animating()) return;
          box = boxes[0];
          boxText = BoxText(box);
          picksAtAsk = picks;
          step = c.ask == Ask::TrayMenuExit ? Step::MenuUp : Step::Asked;
          if (c.ask == Ask::TrayMenuExit) {
            PostMessageW(w.Window(), kTrayIconMessage, kTrayIconId, WM_RBUTTONUP);
          } else if (c.ask == Ask::CloseMessage) {
            PostMessageW(w.Window(), WM_CLOSE, 0, 0);
          } else if (c.ask == Ask::ExportChangesItem) {
            DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
            const int item = test::MenuItemIndex(menu, kTrayMenuRecentChanges);
            EXPECT_GT(item, 0);
            if (item > 0) menu.items[size_t(item - 1)].routine();
          } else {
            ShowWindow(w.Window(), SW_HIDE);
            PostMessageW(w.Window(), ShowRunningWindowMessage(), 0, 0);
          }
          return;
        }
        case Step::MenuUp:
          if (const HWND menu = w.trayAndClose.TrayMenu().OpenWindow(); menu && !HostOf(menu)->Animating()) {
            PostMessageW(menu, WM_KEYDOWN, 'X', 0);
            step = Step::Asked;
          }
          return;
        case Step::Asked:
          if (w.trayAndClose.TrayMenu().OpenWindow()) return;
          if (asks && !w.trayAndClose.QuitWaiting() && !confirm.IsOpen()) return;
          if (!asks && !IsWindowVisible(w.Window())) return;
          windowShown = IsWindowVisible(w.Window()) != FALSE;
          boxInFront = Above(box, w.Window());
          boxActive = GetForegroundWindow() == box;
          picksAtAnswer = picks;
          then.answered = box;
          if (BoxButton(box, "是(&Y)")) {
            SendMessageW(box, WM_CHAR, 'y', 0);
          } else {
            SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
          }
          step = asks ? Step::QuestionOpen : Step::Done;
          return;
        case Step::QuestionOpen:
          if (!confirm.IsOpen() || confirm.Closing() || confirm.Host().Animating() || boxes.size() != 1) {
            then.Look();
            return;
          }
          question = confirm.Question().Text();
          SendMessageW(confirm.Window(), WM_CHAR, 'n', 0);  // 取 消
          step = Step::Done;
          return;
        case Step::Done:
          return;
      }
    });
    if (c.box == Box::ExportMessage) {
      w.OnExportClicked();
    } else {
      w.OnStartClicked();
    }
    ASSERT_TRUE(PumpUntilDone([&] {
      return step == Step::Done && !w.Running() && !IsWindow(box) && !confirm.IsOpen() && !w.RunEndWaiting();
    })) << int(step);
    hook.reset();
    EXPECT_FALSE(stuckAt) << "stuck at step " << int(stuckAt.value_or(Step::Done));
    EXPECT_TRUE(boxText.starts_with(c.boxStart)) << boxText;
    ASSERT_EQ(then.texts.size(), c.thenStart.size());
    for (size_t i = 0; i < c.thenStart.size(); ++i) {
      EXPECT_TRUE(then.texts[i].starts_with(c.thenStart[i])) << then.texts[i];
    }
    EXPECT_EQ(most, 1u) << "two boxes at once";
    EXPECT_EQ(picksAtAnswer, picksAtAsk) << "a picker opened over the box";
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(boxInFront);
    EXPECT_TRUE(boxActive);
    EXPECT_EQ(question, asks ? QuestionLines(kConfirmQuestion) : "");
    EXPECT_FALSE(w.trayAndClose.QuitWaiting());
    EXPECT_EQ(w.trayAndClose.Dimming(), nullptr);
    ASSERT_FALSE(w.Closed());
    BoxAnswerer answerer(w);
    TimerHook answering([&] { answerer.Look(); });
    ClickStartAndWait(w, answerer);
    EXPECT_EQ(answerer.most, 1u);
    ShowWindow(w.Window(), SW_HIDE);
  }
}

// Runs through the start handler fill the list, end idle with their
// message shown and closed, and the export writes what the console twin
// writes for the same service.
TEST(MainWindow, RunsFillTheListAndExportAsTheConsoleTwinDoes) {
  WindowRun run({.stockCount = 100});
  test::TestFolder folder;
  run.window.pickFolder = [&](const FolderPickerArgs& args) {
    EXPECT_EQ(args.owner, run.window.Window());
    EXPECT_EQ(args.title, "请选择保存目录");
    return folder.path();
  };
  const struct {
    int kind;
    int dataNumber;
    int rows;
    const char* file;
  } cases[] = {{kKindMainBusiness, 3, 100, "主营业务.txt"}, {kKindMainForceCost, 1, 100, "主控成本.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const RunOutcome& outcome = run.Run(c.kind, c.dataNumber);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_EQ(outcome.message, CompletionMessage(c.kind));
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(run.Idle());
    ASSERT_EQ(run.window.Table().RowCount(), c.rows);
    EXPECT_EQ(run.window.percentLabel.Text(), "已完成：100%");
    EXPECT_EQ(run.window.countLabel.Text(), "[100/100]");

    OwnedWindowCloser closer(run.window.Window());
    run.window.OnExportClicked();
    const ExportOutcome& exported = run.window.Controller().LastExport();
    EXPECT_EQ(exported.result, ExportResult::Written);
    EXPECT_EQ(closer.titles.size(), 1u);
    EXPECT_EQ(run.window.ExportPath(), folder.File(c.file));
    EXPECT_EQ(run.window.ExportStartFolder(), folder.path());

    // The console twin over the same service.
    ResultTable table;
    test::TestFolder twinFolder;
    struct TwinDisplay : RunDisplay {
      int kind, dataNumber;
      std::string folder;
      void SetStartCaption(std::string_view) override {}
      void ShowProgress(bool) override {}
      void ShowNotes(bool) override {}
      int SelectedKind() const override { return kind; }
      int SelectedDataNumber() const override { return dataNumber; }
      void EnableDataNumber(bool) override {}
      void SetProgressValue(int) override {}
      void SetCountText(std::string_view) override {}
      void SetPercentText(std::string_view) override {}
      void ShowInfo(std::string_view) override {}
      bool Ask(std::string_view) override { return false; }
      void ProcessPendingMessages() override {}
      void Pause(int) override {}
      std::string ChooseExportFolder() override { return folder; }
      void SetExportPath(std::string_view) override {}
    } twin;
    twin.kind = c.kind;
    twin.dataNumber = c.dataNumber;
    twin.folder = twinFolder.path();
    CollectionController controller(run.settings, table, twin);
    controller.RunSelectedJob();
    controller.ExportResults();
    const std::string expected = test::ReadFileBytes(twinFolder.File(c.file));
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(test::ReadFileBytes(folder.File(c.file)), expected);
  }
}

// A run that fails or does not complete says so and returns to idle.
TEST(MainWindow, FailedAndIncompleteRunsReturnToIdleWithTheirMessage) {
  const struct {
    const char* name;
    SampleServiceOptions options;
    int kind;
    RunResult result;
    const char* message;
  } cases[] = {
      {"no stock list", {.stockCount = 10, .quoteFailure = QuoteFailure::TotalNoResponse}, 2, RunResult::SourceFailed,
       kStockListFailed},
      {"no cost data", {.stockCount = 10, .dataCentreFailure = DataCentreFailure::MalformedJson}, 4,
       RunResult::SourceFailed, kCostDataFailed},
      {"cost data without records", {.stockCount = 10, .dataCentreFailure = DataCentreFailure::Empty}, 4,
       RunResult::SourceFailed, "获取主控成本数据失败，请检查网络后重试！"},
      {"list longer than its total", {.stockCount = 12, .listChange = 2}, 3, RunResult::Incomplete,
       "数据采集未完成：已处理12条，应为10条，请重试！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run(c.options);
    const RunOutcome& outcome = run.Run(c.kind);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(run.Idle());
  }
}

// Point by point, what the user's actions do while a run is going.
TEST(MainWindow, ActionsDuringARun) {
  WindowRun run({.stockCount = 60, .latencyMs = 50});  // slow enough for the questions
  MainWindow& w = run.window;
  test::TestFolder folder;
  w.pickFolder = [&](const FolderPickerArgs&) { return folder.path(); };
  int exportedRows = 0;
  bool acted = false;
  w.SelectKind(kKindMainBusiness);
  w.SelectDataNumber(4);
  OwnedWindowCloser closer(w.Window(), 100, Answer::Yes);
  {
    // Between two records: a second start, another kind and data number,
    // an export (both its questions answered 是).
    TimerHook hook([&] {
      if (acted || w.Table().RowCount() < 20) return;
      acted = true;
      w.OnStartClicked();  // ignored
      w.SelectKind(kKindMainForceCost);
      w.SelectDataNumber(9);
      exportedRows = w.Table().RowCount();
      w.OnExportClicked();  // the rows so far, in kind 4's file and format
    });
    w.OnStartClicked();
    EXPECT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
  }

  ASSERT_TRUE(acted);
  EXPECT_EQ(w.Controller().LastRun().result, RunResult::Completed);
  EXPECT_EQ(w.Controller().LastRun().message, "主营业务数据更新完毕！");
  EXPECT_EQ(run.service.Stats().dataCentre, 0);  // no kind-4 run started
  ASSERT_EQ(w.Table().RowCount(), 60);
  for (int row = 1; row <= 60; ++row) ASSERT_EQ(w.Table().GetCellText(row, kColumnDataNumber), "4") << row;
  const std::string file = test::ReadFileBytes(folder.File("主控成本.txt"));
  // The rows so far: the job goes on beside the export, so a few more may
  // have come between the count above and the export's own.
  const auto lines = std::count(file.begin(), file.end(), '\n');
  EXPECT_GE(lines, exportedRows);
  EXPECT_GE(exportedRows, 20);
  EXPECT_LT(lines, 60);
  // Data number 9 asks for five fields, and 是 to the question about it
  // means 9 on every line (not the run's 4).
  EXPECT_EQ(file.substr(0, file.find("\r\n")).find("|9|"), 8u);
  EXPECT_EQ(file.find("|4|"), std::string::npos);
  // The export's two questions, its message and the run's.
  EXPECT_EQ(closer.titles.size(), 4u);
  ASSERT_EQ(closer.questions.size(), 2u);
  EXPECT_TRUE(closer.questions[0].starts_with("数据采集尚未完成（已采集")) << closer.questions[0];
  EXPECT_EQ(closer.questions[1], "当前选择（主控成本，数据号9）与采集时（主营业务，数据号4）不同，仍按当前选择导出吗？");
}

// Whether `text` is `pattern` with "{n}" standing for a whole number.
bool MatchesWithNumber(const std::string& text, const std::string& pattern) {
  const size_t hole = pattern.find("{n}");
  if (hole == std::string::npos) return text == pattern;
  const std::string head = pattern.substr(0, hole), tail = pattern.substr(hole + 3);
  if (text.size() <= head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail)) return false;
  const std::string number = text.substr(head.size(), text.size() - head.size() - tail.size());
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The export asks before it writes rows the user may not expect: how the
// rows came to be, a table of cases, each answered 是 (a click) and 否
// (Enter: the focus is on 否). The file's bytes tell what was written: the
// old file after 否, whole rows after 是, never "空值" as a data number.
TEST(MainWindow, ExportAsksBeforeWritingRowsTheUserMayNotExpect) {
  constexpr int kStocks = 30;
  const std::string oldFile = "old\r\n";
  const struct {
    const char* name;
    SampleServiceOptions options;
    int kind, dataNumber;              // the run's selectors
    int exportKind, exportDataNumber;  // the selectors at the export
    bool duringRun;                    // "导 出" between two records
    std::vector<std::string> questions;  // "{n}": rows so far, or rows without text
  } cases[] = {
      {"incomplete run", {.stockCount = kStocks, .failingPageShare = 0.3}, 2, 1, 2, 1, false,
       {"本次采集未完成（30只中{n}只缺失），导出将覆盖原文件，仍要导出吗？"}},
      // Kind 1 whose second stock list fails keeps its 30 company rows of
      // the 60 records it expected.
      {"failed run",
       {.stockCount = kStocks, .quoteFailure = QuoteFailure::ListNoResponse, .quoteFailureFromPass = 1}, 1, 1, 1, 1,
       false, {"本次采集未完成（60只中30只缺失），导出将覆盖原文件，仍要导出吗？"}},
      {"during a run", {.stockCount = kStocks, .latencyMs = 40}, 3, 5, 3, 5, true,
       {"数据采集尚未完成（已采集{n}/30），仍要导出已采集的部分吗？"}},
      {"another kind", {.stockCount = kStocks}, 3, 1, 1, 1, false,
       {"当前选择（主营概念，数据号1）与采集时（概念题材，数据号1）不同，仍按当前选择导出吗？"}},
      {"another data number", {.stockCount = kStocks}, 2, 1, 2, 12, false,
       {"当前选择（主营业务，数据号12）与采集时（主营业务，数据号1）不同，仍按当前选择导出吗？"}},
      {"collected with another data number", {.stockCount = kStocks}, 3, 5, 3, 7, false,
       {"当前选择（概念题材，数据号7）与采集时（概念题材，数据号5）不同，仍按当前选择导出吗？"}},
      // The pages held none of the text sought (the layout warning).
      {"pages without text", {.stockCount = kStocks, .pageLayout = PageLayout::Empty}, 2, 1, 2, 1, false,
       {"本次采集有{n}只股票未取得内容，导出将覆盖原文件，仍要导出吗？"}},
      {"matching selectors", {.stockCount = kStocks}, 4, 3, 4, 3, false, {}},
  };
  for (const auto& c : cases) {
    for (const Answer answer : {Answer::Yes, Answer::Enter}) {
      SCOPED_TRACE(std::string(c.name) + (answer == Answer::Yes ? ", 是" : ", 否"));
      WindowRun run(c.options);
      MainWindow& w = run.window;
      test::TestFolder folder;
      w.pickFolder = [&](const FolderPickerArgs&) { return folder.path(); };
      const std::string path = folder.File(std::string(ExportFileName(c.exportKind)));
      test::WriteFileBytes(path, oldFile);
      OwnedWindowCloser closer(w.Window(), 50, answer);
      auto exportNow = [&] {
        w.SelectKind(c.exportKind);
        w.SelectDataNumber(c.exportDataNumber);
        w.OnExportClicked();
      };
      w.SelectKind(c.kind);
      w.SelectDataNumber(c.dataNumber);
      int rowsAtExport = 0;
      if (c.duringRun) {
        TimerHook hook([&] {
          if (rowsAtExport || w.Table().RowCount() < 5) return;
          rowsAtExport = w.Table().RowCount();
          exportNow();
        });
        w.OnStartClicked();
        ASSERT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
        ASSERT_GT(rowsAtExport, 0);
      } else {
        w.OnStartClicked();
        ASSERT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
        exportNow();
      }

      // The questions, exactly; "{n}" is the rows so far or the rows without text.
      int withoutText = 0;
      for (int row = 1; row <= w.Table().RowCount(); ++row) withoutText += w.Table().GetCellText(row, kColumnText).empty();
      ASSERT_EQ(closer.questions.size(), c.questions.size());
      for (size_t i = 0; i < c.questions.size(); ++i) {
        EXPECT_TRUE(MatchesWithNumber(closer.questions[i], c.questions[i])) << closer.questions[i];
        if (!c.duringRun && c.questions[i].find("{n}") != std::string::npos) {
          const char* before = c.questions[i].starts_with("本次采集有") ? "有" : "中";
          EXPECT_NE(closer.questions[i].find(before + std::to_string(withoutText) + "只"), std::string::npos);
        }
      }

      const std::string file = test::ReadFileBytes(path);
      const ExportOutcome& exported = w.Controller().LastExport();
      if (answer != Answer::Yes && !c.questions.empty()) {
        EXPECT_EQ(exported.result, ExportResult::Declined);
      }
      if (answer == Answer::Yes || c.questions.empty()) {
        // Whole rows, each as the table holds it now; during a run the
        // rows so far.
        const int lines = int(std::count(file.begin(), file.end(), '\n'));
        if (c.duringRun) {
          EXPECT_GE(lines, rowsAtExport);
          EXPECT_LT(lines, kStocks);
        } else {
          EXPECT_EQ(lines, kStocks);
        }
        std::string expected;
        const std::vector<ResultRow> rows = w.Table().Rows();
        for (int row = 0; row < lines && row < int(rows.size()); ++row) {
          expected += ToGbk(ExportLine(rows[size_t(row)], c.exportKind, c.exportDataNumber)) + "\r\n";
        }
        EXPECT_EQ(file, expected);
        EXPECT_EQ(file.find(ToGbk("空值")), std::string::npos);
        // 是 means the data number selected now, on every line.
        if (c.exportKind != 1 && c.exportDataNumber != 1) {
          const std::string number = std::string("|").append(std::to_string(c.exportDataNumber)).append("|");
          for (size_t at = 0; at < file.size(); at = file.find('\n', at) + 1) {
            EXPECT_EQ(file.compare(at + 8, number.size(), number), 0) << file.substr(at, 20);
          }
        }
        EXPECT_NE(std::find(closer.texts.begin(), closer.texts.end(), ExportDoneMessage(lines, path)),
                  closer.texts.end());
      } else {
        EXPECT_EQ(file, oldFile);
        for (const std::string& text : closer.texts) EXPECT_FALSE(text.starts_with("数据导出完成")) << text;
      }
    }
  }
}

// The export's folder is offered again: in the picker's name box, and in
// the settings menu's "打开导出文件夹", which is disabled until then.
TEST(MainWindow, TheLastExportFolderIsOfferedAgain) {
  WindowRun run({.stockCount = 5});
  MainWindow& w = run.window;
  test::TestFolder folder;
  std::vector<FolderPickerArgs> pickers;
  w.pickFolder = [&](const FolderPickerArgs& args) {
    pickers.push_back(args);
    return folder.path();
  };
  std::vector<std::string> opened;
  w.openFolder = [&](const std::string& f) { opened.push_back(f); };
  DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
  // Above the first separator, after "显示窗口"; "退出(&X)" stays last.
  ASSERT_GE(menu.items.size(), 5u);
  EXPECT_EQ(menu.ItemText(1), "显示窗口");
  EXPECT_EQ(menu.ItemText(2), "打开导出文件夹");
  EXPECT_EQ(menu.ItemText(3), "恢复默认皮肤");
  EXPECT_EQ(menu.items[3].kind, kItemSeparator);
  EXPECT_EQ(menu.ItemText(int(menu.items.size())), "退出(&X)");
  EXPECT_EQ(menu.ItemState(2), kItemDisabled);
  w.OpenExportFolder();
  EXPECT_TRUE(opened.empty());

  ASSERT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  for (int i = 0; i < 2; ++i) {
    OwnedWindowCloser closer(w.Window());
    w.OnExportClicked();
    ASSERT_EQ(w.Controller().LastExport().result, ExportResult::Written);
  }
  ASSERT_EQ(pickers.size(), 2u);
  EXPECT_EQ(pickers[0].name, "") << "no export folder yet";
  EXPECT_EQ(pickers[1].startFolder, folder.path());
  EXPECT_EQ(pickers[1].name, folder.path());
  EXPECT_EQ(menu.ItemState(2), kItemNormal);
  menu.items[1].routine();
  EXPECT_EQ(opened, std::vector<std::string>{folder.path()});
}

// The window's runs write the failure log, which "打开日志" in the settings
// menu opens (right after "打开导出文件夹").
TEST(MainWindow, RunsWriteTheFailureLogTheMenuOpens) {
  test::TestFolder folder;
  const std::string logFile = folder.File("Vellbrook\\vellbrook.log");
  WindowRun run({.stockCount = 3, .failingPageShare = 1, .pageFailure = PageFailure::ServerError,
                 .failingPageStatus = 404},
                logFile);
  MainWindow& w = run.window;
  std::vector<std::string> opened;
  w.openLogFile = [&](const std::string& file) { opened.push_back(file); };
  DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
  const int item = test::MenuItemIndex(menu, "打开日志");
  ASSERT_GT(item, 0);
  EXPECT_EQ(menu.ItemText(item - 1), "打开导出文件夹");

  EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Incomplete);
  const std::string log = test::ReadFileBytes(logFile);
  EXPECT_NE(log.find(" run start: vellbrook kind 2 主营业务, data number 1, "), std::string::npos) << log;
  size_t pages = 0;
  for (size_t at = log.find("/company.html, status 404, error status\r\n"); at != std::string::npos;
       at = log.find("/company.html, status 404, error status\r\n", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 3u) << log;
  EXPECT_NE(log.find(" run end: kind 2, incomplete, expected 3, processed 3, missing 3, failed pages 3"),
            std::string::npos)
      << log;
  ASSERT_TRUE(menu.items[size_t(item - 1)].routine);
  menu.items[size_t(item - 1)].routine();
  EXPECT_EQ(opened, std::vector<std::string>{logFile});
}

// A run started by a real click on "开 始" leaves the mouse to the window
// while a slow page keeps it waiting: a click on the skin-colour button
// reaches that button during the run (the press of "开 始" is over before
// its run starts), for each slow answer of the service.
TEST(MainWindow, MouseReachesTheWindowWhileARunWaitsForASlowPage) {
  struct Case {
    const char* name;
    SampleServiceOptions options;
  };
  const Case cases[] = {
      {"trickled head", {.stockCount = 2, .failingPageShare = 1, .pageFailure = PageFailure::TrickledHeaders,
                         .trickleMs = 200}},
      {"trickled body", {.stockCount = 2, .failingPageShare = 1, .pageFailure = PageFailure::TrickledBody,
                         .trickleMs = 200}},
      {"latency", {.stockCount = 2, .latencyMs = 800}},
  };
  auto centre = [](DuiControl& c) {
    return MAKELPARAM(int(c.rect.X + c.rect.Width / 2), int(c.rect.Y + c.rect.Height / 2));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run(c.options);
    MainWindow& w = run.window;
    run.settings.timeoutSeconds = 1;  // the slow page fails after a second
    w.SelectKind(kKindMainBusiness);
    DuiControl* skin = nullptr;
    for (DuiControl* b = FindControl(w.Window(), nullptr, kTypeSystemButton); b;
         b = FindControl(w.Window(), b, kTypeSystemButton)) {
      if (static_cast<DuiSystemButton*>(b)->kind == kFlagSkinButton) skin = b;
    }
    ASSERT_NE(skin, nullptr);
    const uint32_t skinBefore = w.host.skinColour;
    bool clicked = false, recoloured = false, started = false;
    OwnedWindowCloser closer(w.Window());
    {
      TimerHook hook([&] {
        if (!run.Idle()) started = true;
        // The run waits for its first page (after the two quote-list requests).
        if (!clicked && !run.Idle() && run.service.Stats().requests >= 3) {
          clicked = true;
          PostMessageW(w.Window(), WM_LBUTTONDOWN, MK_LBUTTON, centre(*skin));
          PostMessageW(w.Window(), WM_LBUTTONUP, 0, centre(*skin));
        }
        if (clicked && !run.Idle() && w.host.skinColour != skinBefore) recoloured = true;
      });
      PostMessageW(w.Window(), WM_LBUTTONDOWN, MK_LBUTTON, centre(w.startButton));
      PostMessageW(w.Window(), WM_LBUTTONUP, 0, centre(w.startButton));
      const ULONGLONG end = GetTickCount64() + 20000;
      while (GetTickCount64() < end && !(started && run.Idle())) WaitDispatching(nullptr, DWORD(50));
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(recoloured);
    EXPECT_TRUE(run.Idle());
  }
}

// Closing during a run stops the job at once, even with a request out:
// nothing more is asked, shown or written, and the window goes.
TEST(MainWindow, ClosingDuringARunStopsTheJobAtOnce) {
  for (const bool viaClose : {false, true}) {
    SCOPED_TRACE(viaClose ? "WM_CLOSE and 确 定" : "EndProgram");
    WindowRun run({.stockCount = 30, .latencyMs = 3000});  // longer than the 2 s allowed
    MainWindow& w = run.window;
    w.SelectKind(kKindMainBusiness);
    ULONGLONG closedAt = 0;
    ULONGLONG closedAfter = 0;
    OwnedWindowCloser closer(w.Window());
    {
      bool asked = false;
      TimerHook hook([&] {
        if (closedAt || run.service.Stats().requests < 1) return;
        if (!viaClose) {
          closedAt = GetTickCount64();
          w.EndProgram();
        } else if (!asked) {
          asked = true;
          PostMessageW(w.Window(), WM_CLOSE, 0, 0);  // opens the confirmation
        } else if (w.trayAndClose.Confirmation().IsOpen()) {
          closedAt = GetTickCount64();
          w.trayAndClose.Confirmation().OkButton().SendEvent(kEventClicked);  // "确 定"
        }
      });
      const ULONGLONG clickedAt = GetTickCount64();
      w.OnStartClicked();
      EXPECT_LT(GetTickCount64() - clickedAt, 1000u) << "the click returns at once";
      EXPECT_TRUE(PumpUntilDone([&] { return w.Closed(); }, 20000));
      closedAfter = GetTickCount64();
    }
    ASSERT_NE(closedAt, 0u);
    EXPECT_LT(closedAfter - closedAt, 1000u);
    EXPECT_TRUE(closer.titles.empty());
    Pump(100);
    EXPECT_TRUE(w.Closed());
    // The job's thread ends after its request, without another one.
    w.WaitForJob();
    EXPECT_TRUE(w.Controller().IsCancelled());
    EXPECT_EQ(w.Table().RowCount(), 0);
    EXPECT_EQ(run.service.Stats().requests, 1);
  }
}

// A close right after "开 始", while the job's thread is still starting,
// ends the run all the same. Nothing orders the thread's first request
// after the close, so that one may already be out; none follows it.
TEST(MainWindow, ACloseRightAfterTheStartSendsNoFurtherRequest) {
  for (int kind : {kKindMainConcept, kKindMainBusiness, kKindMainForceCost}) {
    SCOPED_TRACE(kind);
    WindowRun run({.stockCount = 10});
    MainWindow& w = run.window;
    w.SelectKind(kind);
    // The close comes while the job's thread is still starting.
    w.OnStartClicked();
    w.EndProgram();
    EXPECT_TRUE(PumpUntilDone([&] { return w.Closed(); }, 10000));
    w.WaitForJob();
    EXPECT_LE(run.requests.count, 1);
    EXPECT_LE(run.service.Stats().requests, 1);
    EXPECT_EQ(w.Table().RowCount(), 0);
  }
}

// A job that throws ends the run as failed: the window is idle, the
// message says what happened, and the rows collected so far stay.
TEST(MainWindow, AJobThatThrowsLeavesTheWindowIdleWithTheMessage) {
  WindowRun run({.stockCount = 10});
  run.requests.before = [](int n) {
    if (n == 5) throw std::runtime_error("boom");
  };
  const RunOutcome& outcome = run.Run(kKindMainBusiness);
  EXPECT_EQ(outcome.result, RunResult::Failed);
  EXPECT_EQ(outcome.message, "数据采集出错：boom，请重试！");
  EXPECT_EQ(run.boxes.size(), 1u);
  EXPECT_TRUE(run.Idle());
  EXPECT_EQ(run.window.Table().RowCount(), 2);
  EXPECT_EQ(run.window.resultList.RowCount(), 2);
  EXPECT_FALSE(run.window.JobRunning());
}

// Kind 1 whose second quote list fails: the run fails with its message,
// and the company rows of its first pass stay in the window's list.
TEST(MainWindow, KindOneKeepsItsFirstPassWhenTheSecondListFails) {
  WindowRun run({.stockCount = 10, .quoteFailure = QuoteFailure::ListNoResponse, .quoteFailureFromPass = 1});
  const RunOutcome& outcome = run.Run(kKindMainConcept);
  EXPECT_EQ(outcome.result, RunResult::SourceFailed);
  EXPECT_EQ(outcome.message, kStockListFailed);
  EXPECT_TRUE(run.Idle());
  ASSERT_EQ(run.window.resultList.RowCount(), 10);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(run.window.resultList.CellText(i, kColumnCode), run.service.universe().stock(i - 1).code);
    EXPECT_EQ(run.window.resultList.CellText(i, kColumnDataNumber), "2");
  }
}

// Exports racing runs against a fast service, again and again: every line
// of every file is a whole row of its kind (its code, and the value cell
// written last), also when kind 4 clears the table after its document.
TEST(MainWindow, ExportsRacingARunWriteOnlyWholeRows) {
  WindowRun run({.stockCount = 400});
  MainWindow& w = run.window;
  test::TestFolder folder;
  w.pickFolder = [&](const FolderPickerArgs&) { return folder.path(); };
  w.answerQuestion = [](const std::string&) { return true; };  // "export the rows so far?" 是
  int exports = 0;
  for (int round = 0; round < 4; ++round) {
    const int kind = round % 2 ? kKindMainForceCost : kKindMainBusiness;
    SCOPED_TRACE(round);
    OwnedWindowCloser closer(w.Window(), 0);
    {
      TimerHook hook([&] {
        if (!w.Running() || w.Controller().IsExporting()) return;
        w.OnExportClicked();
        const ExportOutcome& exported = w.Controller().LastExport();
        if (exported.result != ExportResult::Written) return;
        ++exports;
        const std::string file = test::ReadFileBytes(exported.path);
        for (size_t start = 0; start < file.size();) {
          const size_t end = file.find("\r\n", start);
          ASSERT_NE(end, std::string::npos);
          const std::string line = file.substr(start, end - start);
          ASSERT_TRUE(line.ends_with("|0.000")) << line;
          const size_t code = line.find('|') + 1;
          ASSERT_EQ(line.find('|', code) - code, 6u) << line;
          start = end + 2;
        }
      });
      w.SelectKind(kind);
      w.OnStartClicked();
      EXPECT_TRUE(PumpUntilDone([&] { return !w.Running(); }));
    }
    EXPECT_EQ(w.Controller().LastRun().result, RunResult::Completed);
  }
  EXPECT_GT(exports, 4);
}

// A cancelled folder picker writes nothing and shows nothing. The real
// picker: titled for the export, owned by the main window.
TEST(MainWindow, CancelledFolderPickerWritesNothing) {
  WindowRun run({.stockCount = 5});
  MainWindow& w = run.window;
  ASSERT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  OwnedWindowCloser closer(w.Window(), 300);
  w.OnExportClicked();
  EXPECT_EQ(w.Controller().LastExport().result, ExportResult::Cancelled);
  ASSERT_EQ(closer.titles.size(), 1u);  // the picker, and no message after it
  EXPECT_EQ(closer.titles[0], "请选择保存目录");
  EXPECT_FALSE(test::FileExists(w.ExportStartFolder() + "\\主营业务.txt"));
  ShowWindow(w.Window(), SW_HIDE);
}

// Cancel in the picker writes nothing and shows nothing, also when the
// picker hands back what it refused before (a typed folder that does not
// exist, Enter, its error, OK, then Cancel) or something that is no folder.
TEST(MainWindow, CancelAfterThePickersErrorWritesNothing) {
  WindowRun run({.stockCount = 5});
  MainWindow& w = run.window;
  ASSERT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  test::TestFolder folder;
  test::WriteFileBytes(folder.File("a file"), "x");
  const std::string answers[] = {"", folder.path() + "\\nope3", folder.path() + "\\nope3\\deeper", folder.File("a file")};
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    w.pickFolder = [&](const FolderPickerArgs&) { return answer; };
    OwnedWindowCloser closer(w.Window());
    w.OnExportClicked();
    EXPECT_EQ(w.Controller().LastExport().result, ExportResult::Cancelled);
    EXPECT_TRUE(closer.titles.empty()) << "no message";
    EXPECT_EQ(w.ExportPath(), w.ExportStartFolder()) << "the last export's path stays";
    EXPECT_FALSE(test::FileExists(answer + "\\主营业务.txt"));
    EXPECT_FALSE(FolderExists(folder.path() + "\\nope3"));
  }
}

TEST(MainWindow, NoGdiObjectsLeakAcrossARun) {
  WindowRun run({.stockCount = 40});
  test::TestFolder folder;
  run.window.pickFolder = [&](const FolderPickerArgs&) { return folder.path(); };
  run.window.SelectKind(kKindMainBusiness);
  // One run first: caches, fonts and surfaces that live on are made.
  ASSERT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  Pump(50);
  const int before = GdiObjectCount();
  ASSERT_GT(before, 0);
  for (int kind : {kKindMainBusiness, kKindMainForceCost, kKindMainBusiness}) {
    ASSERT_EQ(run.Run(kind).result, RunResult::Completed);
    OwnedWindowCloser closer(run.window.Window());
    run.window.OnExportClicked();
  }
  Pump(50);
  EXPECT_LE(GdiObjectCount(), before + 2) << "before " << before;
}

// The settings menu's history items: "查看变化" lists the last run's changes
// in its dialog, filtered by kind; "导出近期变化" writes the TDX column with
// the selected data number.
TEST(MainWindow, ChangeReportAndRecentChangesFromTheSettingsMenu) {
  WindowRun run;
  {
    auto store = std::move(HistoryStore::Open(run.settings.history).store);
    ASSERT_TRUE(store);
    const std::vector<ListedStock> list = {{"600000", "浦发银行"}, {"000001", "平安银行"}};
    ASSERT_TRUE(store->Record({.kind = 3, .day = "2027-01-03", .outcome = "completed",
                               .texts = {{"600000", TextField::Concepts, "银行,沪股通,"}}, .listing = list}));
    ASSERT_TRUE(store->Record({.kind = 3, .day = "2027-01-04", .outcome = "completed",
                               .texts = {{"600000", TextField::Concepts, "银行,数字货币,"}}, .listing = {list[0]}}));
  }
  DuiPopupMenu& menu = run.window.trayAndClose.TrayMenu();
  const int items = int(menu.items.size());
  EXPECT_EQ(menu.ItemText(items), "退出(&X)");
  EXPECT_EQ(menu.items[size_t(items - 2)].kind, kItemSeparator);
  EXPECT_EQ(menu.ItemText(items - 2), "导出近期变化");
  EXPECT_EQ(menu.ItemText(items - 3), "查看变化");

  run.window.ShowChanges();
  ChangesWindow& dialog = run.window.changesWindow;
  ASSERT_TRUE(dialog.IsOpen());
  EXPECT_TRUE(PumpUntilDone([&] { return dialog.Loaded(); }));
  EXPECT_EQ(dialog.RunLabel().Text(), "2027-01-04 概念题材的采集：共3项变化");
  const auto lines = [&] {
    std::vector<std::string> shown;
    for (int r = 1; r <= dialog.List().RowCount(); ++r) {
      shown.push_back(dialog.List().CellText(r, 1) + " " + dialog.List().CellText(r, 3) + " " +
                      dialog.List().CellText(r, 4));
    }
    return shown;
  };
  EXPECT_EQ(lines(), (std::vector<std::string>{"000001 退出列表 ", "600000 新增概念 数字货币", "600000 移除概念 沪股通"}));
  dialog.Filter().CurrentIndex(3);  // 移除概念
  dialog.Relist();
  EXPECT_EQ(lines(), std::vector<std::string>{"600000 移除概念 沪股通"});
  dialog.Filter().CurrentIndex(1);
  dialog.Order().CurrentIndex(2);  // by kind of change
  dialog.Relist();
  EXPECT_EQ(lines().front(), "600000 新增概念 数字货币");
  test::TestFolder out;
  dialog.pickFolder = [&](const FolderPickerArgs&) { return out.path(); };
  const std::string csv = dialog.ExportCsv();
  EXPECT_EQ(csv, out.File("变化报告-2027-01-04.csv"));
  EXPECT_EQ(test::ReadFileBytes(csv), ChangeCsv(dialog.Report().changes));
  dialog.Close();
  EXPECT_TRUE(PumpUntilDone([&] { return !dialog.IsOpen(); }));

  run.window.SelectKind(kKindMainBusiness);
  run.window.SelectDataNumber(7);
  run.window.pickFolder = [&](const FolderPickerArgs&) { return out.path(); };
  {
    OwnedWindowCloser closer(run.window.Window());
    run.window.ExportRecentChanges();
    EXPECT_EQ(closer.titles.size(), 1u);  // the message that names the file
  }
  EXPECT_EQ(FromGbk(test::ReadFileBytes(out.File(kRecentChangesFile))),
            "1|600000|7|新增:数字货币;移除:沪股通(01-04)|0.000\r\n");
}

}  // namespace
}  // namespace vb
