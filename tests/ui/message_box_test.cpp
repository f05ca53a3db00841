// The message box: layout rules, button sets, results of every way of
// closing, the skin choices, input to other windows while it is up and a
// quit message ending it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/text.h"
#include "tests/ui/ui_test_support.h"
#include "ui/controls/button.h"
#include "ui/controls/label.h"
#include "ui/dialogs/message_box.h"
#include "ui/host/popup.h"

namespace vb {
namespace {

using test::Point;

// What a box looked like once laid out.
struct Seen {
  HWND window = nullptr;
  int width = 0, height = 0;   // as the after-creation routine was told
  RECT rect{};                 // window rectangle at that time
  Gdiplus::RectF label;        // text rectangle
  std::vector<Gdiplus::RectF> buttons;  // rightmost first
  std::vector<std::string> captions;
  std::vector<int> types;
  int focused = 0;             // 1-based position of the focused button, 0 none
  Argb iconPixel = 0;          // skin pixel inside the icon's circle, off its mark
  intptr_t kindProperty = 0, iconProperty = 0;
};

// The buttons of a box, rightmost first (the box makes them in that order).
std::vector<DuiButton*> ButtonsOf(HWND box) {
  std::vector<DuiButton*> out;
  DuiHostWindow* host = HostOf(box);
  for (DuiControl* c = host ? host->firstControl : nullptr; c; c = c->next) {
    if (c->type == kTypeButton || c->type == kTypeGlowButton) out.push_back(static_cast<DuiButton*>(c));
  }
  return out;
}

Seen Inspect(HWND box, int width, int height) {
  Seen s;
  s.window = box;
  s.width = width;
  s.height = height;
  GetWindowRect(box, &s.rect);
  DuiHostWindow* host = HostOf(box);
  if (!host) return s;
  for (DuiControl* c = host->firstControl; c; c = c->next) {
    if (c->type == kTypeLabel && c != reinterpret_cast<DuiControl*>(host->titleLabel.get())) s.label = c->rect;
  }
  const std::vector<DuiButton*> buttons = ButtonsOf(box);
  for (size_t i = 0; i < buttons.size(); ++i) {
    s.buttons.push_back(buttons[i]->rect);
    s.captions.push_back(buttons[i]->Caption());
    s.types.push_back(buttons[i]->type);
    if (host->focusedControl == buttons[i]) s.focused = int(i) + 1;
  }
  GdiFlush();
  s.iconPixel = host->backgroundBuffer.Pixel(38, 60).GetValue();
  s.kindProperty = reinterpret_cast<intptr_t>(GetPropW(box, kPopupKindProperty));
  s.iconProperty = reinterpret_cast<intptr_t>(GetPropW(box, kMessageBoxIconProperty));
  return s;
}

// Shows a box; `whileOpen` runs once the box is up and drawn (from a
// timer, inside the box's own loop). Returns the box's result.
int RunBox(const std::string& text, MessageBoxArgs args, Seen* seen, std::function<void(HWND)> whileOpen,
           HWND owner = nullptr) {
  static HWND box = nullptr;
  static std::function<void(HWND)> action;
  box = nullptr;
  action = std::move(whileOpen);
  args.afterCreation = [seen](HWND w, int width, int height) {
    box = w;
    if (seen) *seen = Inspect(w, width, height);
  };
  args.beep = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 15, [](HWND, UINT, UINT_PTR, DWORD) {
    DuiHostWindow* host = HostOf(box);
    if (!action || !host || !IsWindowVisible(box) || host->paintingSuspended) return;
    auto run = std::move(action);
    action = nullptr;
    run(box);
  });
  const int result = DuiMessageBox(owner, text, args);
  KillTimer(nullptr, timer);
  action = nullptr;
  return result;
}

void ClickAt(HWND w, const Gdiplus::RectF& r) {
  const int x = int(r.X + r.Width / 2), y = int(r.Y + r.Height / 2);
  SendMessageW(w, WM_MOUSEMOVE, 0, Point(x, y));
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
  SendMessageW(w, WM_LBUTTONUP, 0, Point(x, y));
}

// Clicks the button at a 1-based position from the right.
std::function<void(HWND)> ClickButton(int position) {
  return [position](HWND w) {
    const std::vector<DuiButton*> buttons = ButtonsOf(w);
    ASSERT_GE(int(buttons.size()), position);
    ClickAt(w, buttons[size_t(position - 1)]->rect);
  };
}

std::function<void(HWND)> PressKey(WPARAM key) {
  return [key](HWND w) { SendMessageW(w, WM_KEYDOWN, key, 0); };
}

float MeasuredWidth(HWND box, const std::wstring& text, float* height = nullptr) {
  Gdiplus::RectF m;
  HostOf(box)->backBuffer.Graphics()->MeasureString(text.c_str(), int(text.size()), Kit().DefaultFont.get(),
                                                    Gdiplus::PointF(0, 0), &m);
  if (height) *height = m.Height;
  return m.Width;
}

double RelativeLuminanceOf(Argb argb) {
  auto channel = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((argb >> 16) & 255) + 0.7152 * channel((argb >> 8) & 255) + 0.0722 * channel(argb & 255);
}

bool IsBlueish(Argb argb) {
  const int r = (argb >> 16) & 255, b = argb & 255;
  return b > r + 60;
}

TEST(DuiMessageBoxTest, NoticeStyleLaysOutTheShortNoticeBox) {
  Seen s;
  const int result = RunBox("主营业务数据更新完毕！", NoticeStyle(), &s, ClickButton(1));
  EXPECT_EQ(result, kResultOk);
  WorkArea area;
  GetWorkArea(area);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 150);
  EXPECT_EQ(s.rect.right - s.rect.left, 320);
  EXPECT_EQ(s.rect.bottom - s.rect.top, 150);
  EXPECT_EQ(s.rect.left, area.left + (area.width - 320) / 2);
  EXPECT_EQ(s.rect.top, area.top + (area.height - 150) / 2);
  EXPECT_FLOAT_EQ(s.label.X, 85);
  EXPECT_FLOAT_EQ(s.label.Y, 47);  // one line: 4 pixels below the text rectangle's top
  EXPECT_FLOAT_EQ(s.label.Width, 200);
  EXPECT_FLOAT_EQ(s.label.Height, 50);
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_EQ(s.captions[0], "确认");
  EXPECT_EQ(s.types[0], kTypeGlowButton);
  EXPECT_FLOAT_EQ(s.buttons[0].X, 237);
  EXPECT_FLOAT_EQ(s.buttons[0].Y, 115);
  EXPECT_FLOAT_EQ(s.buttons[0].Width, 70);
  EXPECT_FLOAT_EQ(s.buttons[0].Height, 26);
  EXPECT_EQ(s.focused, 1);
  EXPECT_EQ(s.kindProperty, kPopupMessageBox);
  EXPECT_EQ(s.iconProperty, kIconInformation);
  EXPECT_TRUE(IsBlueish(s.iconPixel)) << std::hex << s.iconPixel;  // the information icon at (30, 40)
  EXPECT_FALSE(IsWindow(s.window));
}

TEST(DuiMessageBoxTest, TheBoxGrowsWithItsText) {
  // One long line widens the box and the text rectangle; the button keeps
  // its place from the right edge.
  const std::string wide = "这一行文字比通知框原来的文字区域宽得多，所以通知框要变宽";
  Seen s;
  float measured = 0;
  RunBox(wide, NoticeStyle(), &s, [&](HWND w) {
    measured = MeasuredWidth(w, ToWide(wide));
    PressKey(VK_ESCAPE)(w);
  });
  ASSERT_GT(measured, 200);
  const int expectedWidth = int(std::ceil(measured)) + 120;
  EXPECT_EQ(s.width, expectedWidth);
  EXPECT_EQ(s.rect.right - s.rect.left, expectedWidth);
  EXPECT_EQ(s.height, 150);
  EXPECT_NEAR(s.label.Width, measured + 10, 0.01);
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_FLOAT_EQ(s.buttons[0].X, float(expectedWidth - 75 - 8));
  WorkArea area;
  GetWorkArea(area);
  EXPECT_EQ(s.rect.left, area.left + (area.width - expectedWidth) / 2);

  // Four lines make it taller, without the one-line shift.
  const std::string lines = "第一行\n第二行\n第三行\n第四行";
  float height = 0;
  RunBox(lines, NoticeStyle(), &s, [&](HWND w) {
    MeasuredWidth(w, ToWide(lines), &height);
    PressKey(VK_ESCAPE)(w);
  });
  ASSERT_GT(height, 50);
  EXPECT_EQ(s.height, int(std::ceil(height)) + 100);
  EXPECT_EQ(s.width, 320);
  EXPECT_NEAR(s.label.Height, height + 5, 0.01);
  EXPECT_FLOAT_EQ(s.label.Y, 43);
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_FLOAT_EQ(s.buttons[0].Y, float(s.height - 35));

  // A line wider than the widest box (640) wraps there: a long path.
  const std::string path = "数据导出完成！共5000行，已保存到：D:\\" + std::string(60, 'x') + "\\" +
                           std::string(60, 'y') + "\\主营业务.txt";
  float oneLine = 0;
  RunBox(path, NoticeStyle(), &s, [&](HWND w) {
    MeasuredWidth(w, ToWide(path), &oneLine);
    PressKey(VK_ESCAPE)(w);
  });
  EXPECT_LE(s.width, 640);
  EXPECT_GT(s.width, 600);
  EXPECT_GT(s.height, int(std::ceil(oneLine)) + 100) << "no second line";
  EXPECT_LE(s.label.Width, 640 - 120 + 10);
}

// A box wider and taller than its skin picture shows one face: the
// picture goes on to the edges, with no band of the skin colour; its title
// is dark and plain on that light face.
TEST(DuiMessageBoxTest, AWideBoxHasOneFaceAndAPlainTitle) {
  std::string text = "这是一段很长的提示文字，它比通知框的皮肤图片还要宽得多，所以通知框会变得很宽很宽";
  for (int line = 2; line <= 14; ++line) text += "\n第" + std::to_string(line) + "行";
  Seen s;
  std::vector<int> across, down;
  Argb titleColour = 0;
  int titleEffect = -1;
  RunBox(text, NoticeStyle(), &s, [&](HWND w) {
    DuiHostWindow* host = HostOf(w);
    GdiFlush();
    for (int x = 100; x < s.width - 20; x += 10) across.push_back(host->backBuffer.Pixel(x, 36).GetGreen());
    for (int y = 110; y < s.height - 50; y += 5) down.push_back(host->backBuffer.Pixel(s.width / 2, y).GetGreen());
    titleColour = host->titleLabel->TextColour();
    titleEffect = host->titleLabel->TextEffect();
    PressKey(VK_ESCAPE)(w);
  });
  ASSERT_GT(s.width, 433 + 10 + 60) << "the box is wider than its picture";
  ASSERT_GT(s.height, 209 + 10 + 40) << "and taller";
  auto spread = [](const std::vector<int>& v) { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); };
  EXPECT_LE(spread(across), 12) << "a seam across the face";
  EXPECT_LE(spread(down), 40) << "a band under the face";
  EXPECT_EQ(titleEffect, 0);
  EXPECT_LT(RelativeLuminanceOf(titleColour), 0.1) << std::hex << titleColour;
}

TEST(DuiMessageBoxTest, ButtonSetsAndTheirResults) {
  const struct {
    int kind;
    std::vector<std::string> captions;  // rightmost first
    int clicked;                        // position from the right
    int result;
  } cases[] = {
      {0, {"确认"}, 1, kResultOk},
      {1, {"取消", "确认"}, 1, kResultCancel},
      {1, {"取消", "确认"}, 2, kResultOk},
      {2, {"忽略", "重试", "放弃"}, 1, kResultIgnore},
      {2, {"忽略", "重试", "放弃"}, 2, kResultRetry},
      {2, {"忽略", "重试", "放弃"}, 3, kResultAbort},
      {3, {"取消", "否(&N)", "是(&Y)"}, 2, kResultNo},
      {3, {"取消", "否(&N)", "是(&Y)"}, 3, kResultYes},
      {4, {"否(&N)", "是(&Y)"}, 1, kResultNo},
      {5, {"取消", "重试"}, 2, kResultRetry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", button " + std::to_string(c.clicked));
    Seen s;
    EXPECT_EQ(RunBox("选择一个按钮", {.kind = c.kind, .messageBoxButtons = true}, &s, ClickButton(c.clicked)),
              c.result);
    EXPECT_EQ(s.captions, c.captions);
    for (size_t i = 0; i < s.buttons.size(); ++i) {
      EXPECT_FLOAT_EQ(s.buttons[i].X, float(s.width - 75 * int(i + 1) - 8));
    }
    EXPECT_EQ(s.focused, 1);  // the default button is the rightmost
  }
}

TEST(DuiMessageBoxTest, EveryOtherWayOfClosingGivesCancel) {
  const std::function<void(HWND)> ways[] = {
      PressKey(VK_ESCAPE),
      [](HWND w) {  // the close button of the title bar
        DuiControl* close = FindControl(w, nullptr, kTypeSystemButton);
        ASSERT_NE(close, nullptr);
        ClickAt(w, close->rect);
      },
      [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); },
  };
  for (int kind : {0, 4, 7}) {
    for (const auto& way : ways) {
      EXPECT_EQ(RunBox("关闭它", {.kind = kind}, nullptr, way), kResultCancel) << "kind " << kind;
    }
  }
}

// Wide boxes are drawn whole: no column of the face differs from the
// columns beside it (the picture's edge and its continuation meet without
// a seam), at every width a one-line notice can have.
TEST(DuiMessageBoxTest, TheFaceHasNoSeamAtAnyWidth) {
  for (int n = 14; n <= 46; n += 2) {
    const std::string text = [&] {
      std::string t;
      for (int i = 0; i < n; ++i) t += "测";
      return t + "！";
    }();
    Seen s;
    std::vector<std::string> seams;
    RunBox(text, NoticeStyle(), &s, [&](HWND w) {
      DuiHostWindow* host = HostOf(w);
      GdiFlush();
      // Rows of the face away from the text and the icon; in the button
      // bar, left of the button.
      for (int y : {36, 90, s.height - 20}) {
        const int end = y == s.height - 20 ? int(s.buttons.back().X) - 4 : s.width - 12;
        for (int x = 12; x < end; ++x) {
          const uint32_t left = host->backBuffer.PremultipliedPixel(x - 1, y), here = host->backBuffer.PremultipliedPixel(x, y),
                         right = host->backBuffer.PremultipliedPixel(x + 1, y);
          for (int shift : {0, 8, 16}) {
            const int l = int((left >> shift) & 255), h = int((here >> shift) & 255), r = int((right >> shift) & 255);
            if (std::abs(l - r) <= 4 && std::abs(h - (l + r) / 2) > 6) {
              seams.push_back(std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(l) + " " +
                              std::to_string(h) + " " + std::to_string(r));
              break;
            }
          }
        }
      }
      PressKey(VK_ESCAPE)(w);
    });
    EXPECT_TRUE(seams.empty()) << "width " << s.width << ": " << ::testing::PrintToString(seams);
  }
}

// The letter shown after a caption answers without Alt, in either case,
// and with Alt as before; Enter answers the focused button.
TEST(DuiMessageBoxTest, TheLettersOfTheCaptionsAnswerWithoutAlt) {
  const struct {
    const char* what;
    UINT message;
    WPARAM key;
    int result;
  } keys[] = {
      {"y", WM_CHAR, 'y', kResultYes},       {"Y", WM_CHAR, 'Y', kResultYes},
      {"n", WM_CHAR, 'n', kResultNo},        {"N", WM_CHAR, 'N', kResultNo},
      {"Alt+Y", WM_SYSCHAR, 'y', kResultYes}, {"Enter on 否", WM_KEYDOWN, VK_RETURN, kResultNo},
  };
  for (const auto& k : keys) {
    const int result = RunBox("仍要导出吗？", {.kind = 4}, nullptr, [&](HWND w) { SendMessageW(w, k.message, k.key, 0); });
    EXPECT_EQ(result, k.result) << k.what;
  }
  // A letter no caption shows does nothing; Escape then gives Cancel.
  EXPECT_EQ(RunBox("仍要导出吗？", {.kind = 4}, nullptr,
                   [](HWND w) {
                     SendMessageW(w, WM_CHAR, 'q', 0);
                     SendMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
                   }),
            kResultCancel);
}

// The close cross of a notice reads on its light face before the mouse
// comes near: at least 3:1 against the face around it.
TEST(DuiMessageBoxTest, TheCloseCrossReadsOnTheLightFace) {
  double contrast = 0;
  RunBox("数据导出完成！", NoticeStyle(), nullptr, [&](HWND w) {
    DuiControl* close = FindControl(w, nullptr, kTypeSystemButton);
    ASSERT_NE(close, nullptr);
    const RECT r{LONG(close->rect.X) + 8, LONG(close->rect.Y) + 2, LONG(close->rect.X + close->rect.Width) - 8,
                 LONG(close->rect.Y + close->rect.Height) - 2};
    const DibSurface& s = HostOf(w)->backBuffer;
    std::vector<double> luminances;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t p = s.PremultipliedPixel(x, y);
        luminances.push_back(RelativeLuminanceOf(p));
      }
    }
    std::sort(luminances.begin(), luminances.end());
    // The face is the middle of the cell, the cross its darkest or lightest end.
    const double face = luminances[luminances.size() / 2];
    const double darkest = luminances.front(), lightest = luminances.back();
    contrast = std::max((face + 0.05) / (darkest + 0.05), (lightest + 0.05) / (face + 0.05));
    PressKey(VK_ESCAPE)(w);
  });
  EXPECT_GE(contrast, 3.0);
}

// Input for another window that comes while the box plays its close
// animation is the user's next step: it is taken once the box is gone,
// in order, not dropped.
TEST(DuiMessageBoxTest, AClickDuringTheCloseAnimationIsTakenAfterIt) {
  test::HostFixture owner;
  test::RecordingControl control;
  control.Make(owner.window, 0, 0, 400, 300);
  ShowWindow(owner.window, SW_SHOWNOACTIVATE);
  bool closing = false;
  RunBox("数据导出完成！", NoticeStyle(), nullptr, [&](HWND box) {
    SendMessageW(box, WM_CLOSE, 0, 0);  // the close animation starts
    closing = HostOf(box)->ClosingAnimated();
    PostMessageW(owner.window, WM_MOUSEMOVE, 0, Point(50, 50));
    PostMessageW(owner.window, WM_LBUTTONDOWN, MK_LBUTTON, Point(50, 50));
    PostMessageW(owner.window, WM_LBUTTONUP, 0, Point(50, 50));
  }, owner.window);
  EXPECT_TRUE(closing);
  EXPECT_EQ(control.Count(WM_LBUTTONDOWN), 0) << "not inside the box's loop";
  EXPECT_TRUE(test::PumpUntil([&] { return control.Count(WM_LBUTTONUP) == 1; }, 3000));
  EXPECT_EQ(control.Count(WM_LBUTTONDOWN), 1);
  const std::vector<int> codes = control.Codes();
  const auto down = std::find(codes.begin(), codes.end(), WM_LBUTTONDOWN);
  const auto up = std::find(codes.begin(), codes.end(), WM_LBUTTONUP);
  EXPECT_LT(down - codes.begin(), up - codes.begin()) << "in order";
}

TEST(DuiMessageBoxTest, KindsWithoutButtonsDefaultButtonAndEnter) {
  Seen s;
  EXPECT_EQ(RunBox("没有按钮", {.kind = 7}, &s, PressKey(VK_ESCAPE)), kResultCancel);
  EXPECT_TRUE(s.buttons.empty());

  // Enter clicks the focused button; the default button counts from the right.
  EXPECT_EQ(RunBox("是否继续？", {.kind = 4, .defaultButton = 2}, &s, PressKey(VK_RETURN)), kResultYes);
  EXPECT_EQ(s.focused, 2);
  EXPECT_EQ(RunBox("是否继续？", {.kind = 3}, &s, PressKey(VK_RETURN)), kResultCancel);

  // Custom texts keep the kind's codes, position by position.
  EXPECT_EQ(RunBox("换个说法", {.kind = 1, .buttonTexts = std::vector<std::string>{"算了", "好的"}}, &s,
                   ClickButton(2)),
            kResultOk);
  EXPECT_EQ(s.captions, (std::vector<std::string>{"算了", "好的"}));
}

TEST(DuiMessageBoxTest, WithoutIconThePlainButtonsAndTheTextMoveLeft) {
  Seen s;
  RunBox("没有图标", {}, &s, PressKey(VK_ESCAPE));
  EXPECT_FLOAT_EQ(s.label.X, 30);
  EXPECT_FLOAT_EQ(s.label.Width, 260);
  EXPECT_EQ(s.iconProperty, 0);
  EXPECT_FALSE(IsBlueish(s.iconPixel)) << std::hex << s.iconPixel;
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_EQ(s.types[0], kTypeButton);
  EXPECT_FLOAT_EQ(s.buttons[0].Height, 24);

  // Every icon value draws its own cell; an unknown one none at all.
  const struct {
    int icon;
    bool blue;
  } icons[] = {{kIconError, false}, {kIconWarning, false}, {kIconQuestion, true}, {kIconInformation, true},
               {kIconCheck, false}};
  for (const auto& c : icons) {
    RunBox("图标", {.icon = c.icon}, &s, PressKey(VK_ESCAPE));
    EXPECT_EQ(IsBlueish(s.iconPixel), c.blue) << "icon " << c.icon << " " << std::hex << s.iconPixel;
    EXPECT_NE(s.iconPixel >> 24, 0u) << "icon " << c.icon;
    EXPECT_FLOAT_EQ(s.label.X, 85) << "icon " << c.icon;
  }
}

TEST(DuiMessageBoxTest, SkinComesFromTheCallerTheOwnerOrTheDefault) {
  test::HostFixture owner(400, 300, {.skinColour = 0x00336699, .flags = 0, .windowAlpha = 200, .frameStyle = 1});
  struct Skin {
    HWND source = nullptr;
    Colour colour = 0;
    int alpha = 0, frameStyle = 0;
  } skin;
  auto look = [&skin](HWND w) {
    DuiHostWindow* h = HostOf(w);
    skin = {h->skinSourceWindow, h->skinColour, h->windowAlpha, h->frameStyle};
    SendMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  RunBox("跟随主窗口", {}, nullptr, look, owner.window);
  EXPECT_EQ(skin.source, owner.window);
  EXPECT_EQ(skin.colour, 0x00336699u);
  EXPECT_EQ(skin.alpha, 200);
  EXPECT_EQ(skin.frameStyle, 7);  // a picture frame becomes the rounded one

  RunBox("默认皮肤", {}, nullptr, look);
  EXPECT_EQ(skin.source, nullptr);
  EXPECT_EQ(skin.colour, 0xFF8800u);
  EXPECT_EQ(skin.alpha, 210);

  RunBox("自己的皮肤", NoticeStyle(), nullptr, look, owner.window);
  EXPECT_EQ(skin.source, nullptr);
  EXPECT_EQ(skin.colour, 2u);
  EXPECT_EQ(skin.alpha, 230);
  EXPECT_EQ(skin.frameStyle, 2);

  // Centred over the owner when asked.
  SetWindowPos(owner.window, nullptr, 40, 60, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  Seen s;
  RunBox("居中于主窗口", {.centreOnOwner = true}, &s, PressKey(VK_ESCAPE), owner.window);
  EXPECT_EQ(s.rect.left, 40 + (400 - 320) / 2);
  EXPECT_EQ(s.rect.top, 60 + (300 - 150) / 2);
}

TEST(DuiMessageBoxTest, InputToOtherWindowsIsDroppedWhileOtherMessagesRun) {
  test::HostFixture owner;
  test::RecordingControl control;
  control.Make(owner.window, 0, 0, 400, 300);
  ShowWindow(owner.window, SW_SHOWNOACTIVATE);
  int timerTicks = 0;
  static int* ticks = nullptr;
  ticks = &timerTicks;
  const UINT_PTR other = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++*ticks; });
  RunBox("请稍候", NoticeStyle(), nullptr, [&](HWND box) {
    // Everything is posted, so the box's own loop meets it in this order.
    PostMessageW(owner.window, WM_LBUTTONDOWN, MK_LBUTTON, Point(50, 50));
    PostMessageW(owner.window, WM_LBUTTONUP, 0, Point(50, 50));
    PostMessageW(owner.window, WM_KEYDOWN, VK_SPACE, 0);
    control.PostEvent(4242);  // a posted kit message is not input: it is delivered
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
  }, owner.window);
  KillTimer(nullptr, other);
  EXPECT_EQ(control.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(control.Count(WM_LBUTTONUP), 0);
  EXPECT_EQ(control.Count(kEventClicked), 0);
  EXPECT_EQ(control.Count(4242), 1);
  EXPECT_GT(timerTicks, 1);
}

// A program that quits while a box is up (from a timer, a posted message)
// leaves its own message loop with the quit's code once the box has gone.
TEST(DuiMessageBoxTest, AQuitDuringABoxEndsTheProgramsLoopWithItsCode) {
  static Seen s;
  static int result = -1;
  s = {};
  result = -1;
  // The program's handler opens the box from inside the program's loop.
  const UINT_PTR opener = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    result = RunBox("退出", {.kind = 1}, &s, [](HWND) { PostQuitMessage(7); });
  });
  ASSERT_NE(opener, 0u);
  MSG msg{};
  const ULONGLONG deadline = GetTickCount64() + 5000;
  BOOL got = 1;
  while (GetTickCount64() < deadline) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      got = 0;
      break;
    }
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(got, 0) << "the program's loop never saw the quit";
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(result, kResultCancel);
  EXPECT_NE(s.window, nullptr);
  EXPECT_FALSE(IsWindow(s.window));
}

}  // namespace
}  // namespace vb
