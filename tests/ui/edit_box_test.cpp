// The edit box and its text model: line breaks, movement and deletion by
// whole characters (Chinese text, surrogate pairs), the input modes, keys,
// the clipboard as Unicode text, the context menu's rules, the mouse, the
// caret and scrolling. Keys and mouse messages go through the host as the
// window would deliver them.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/popup_menu.h"

#include <imm.h>  // after the Windows headers it needs

namespace vb {
namespace {

TEST(EditTextModel, LineBreaksFollowTheModeRules) {
  const struct {
    const wchar_t* text;
    bool multiLine;
    const wchar_t* kept;
    int lines;
  } cases[] = {
      {L"ab\r\ncd", false, L"ab", 1},          // single-line keeps what comes before the break
      {L"ab\r\ncd", true, L"ab\r\ncd", 2},
      {L"ab\ncd", true, L"ab\r\ncd", 2},       // a lone line feed becomes CR LF
      {L"ab\ncd", false, L"ab", 1},            // ... and so ends a single line too
      {L"\n\n", true, L"\r\n\r\n", 3},
      {L"a\r\n\nb", true, L"a\r\n\r\nb", 3},   // a feed after CR LF is lone as well
      {L"a\rb", false, L"a\rb", 1},            // a lone carriage return is no break
      {L"", true, L"", 1},
  };
  for (const auto& c : cases) {
    EditTextModel m(c.multiLine);
    m.SetText(c.text);
    EXPECT_EQ(m.Text(), c.kept) << c.text;
    EXPECT_EQ(m.LineCount(), c.lines) << c.text;
  }
  EditTextModel m(true);
  m.SetText(L"first\r\nsecond");
  EXPECT_EQ(m.Line(2), L"second");
  EXPECT_EQ(m.IndexOf({2, 3}), 10u);
  EXPECT_EQ(m.PositionOf(10), (TextPosition{2, 3}));
  // Inserting a text with breaks splits lines; a single-line model stops at the break.
  EXPECT_EQ(m.Insert({1, 5}, L"!\nnew"), (TextPosition{2, 3}));
  EXPECT_EQ(m.Text(), L"first!\r\nnew\r\nsecond");
  EditTextModel single;
  single.SetText(L"ab");
  EXPECT_EQ(single.Insert({1, 1}, L"X\r\nY"), (TextPosition{1, 2}));
  EXPECT_EQ(single.Text(), L"aXb");
  // Deleting across a line end joins the lines.
  EXPECT_EQ(m.Delete({2, 3}, {1, 6}), (TextPosition{1, 6}));
  EXPECT_EQ(m.Text(), L"first!\r\nsecond");
}

TEST(EditTextModel, MovesOverChineseAndSurrogatePairsAsWholeCharacters) {
  EditTextModel m(true);
  m.SetText(L"中\U0001F600文\r\nx");  // 中, a pair, 文 / x
  std::vector<int> forward;
  for (TextPosition p{1, 0}; p != m.End(); p = m.After(p)) forward.push_back(p.line * 100 + p.column);
  EXPECT_EQ(forward, (std::vector<int>{100, 101, 103, 104, 200}));
  std::vector<int> back;
  for (TextPosition p = m.End(); p != TextPosition{1, 0}; p = m.Before(p)) back.push_back(p.line * 100 + p.column);
  EXPECT_EQ(back, (std::vector<int>{201, 200, 104, 103, 101}));
  // A column between the halves of the pair is moved in front of it.
  EXPECT_EQ(m.Clamp({1, 2}), (TextPosition{1, 1}));
  EXPECT_EQ(m.Range({1, 2}, {1, 4}), L"\U0001F600文");
  EXPECT_EQ(m.Clamp({7, 99}), m.End());
}

// A host with one edit box; keys and characters are sent as the window
// gets them, with the modifier keys set in the thread's key state.
struct EditFixture : test::HostFixture {
  explicit EditFixture(EditBoxCreateArgs args) : test::HostFixture(400, 300) {
    box.Create(window, args);
    host.SetFocusControl(&box);
  }
  void Key(int key, bool shift = false, bool control = false) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(window, WM_KEYDOWN, WPARAM(key), 0);
    state[VK_SHIFT] = state[VK_CONTROL] = 0;
    SetKeyboardState(state);
  }
  void Type(std::wstring_view text) {
    for (wchar_t c : text) SendMessageW(window, WM_CHAR, WPARAM(c), 0);
  }
  DuiEditBox box;
};

EditBoxCreateArgs Field(std::string text = "", int mode = kEditNormal, int multiLine = 0) {
  return {.x = 20, .y = 20, .width = 200, .height = multiLine ? 100.0f : 24.0f, .text = std::move(text),
          .multiLine = multiLine, .inputMode = mode};
}

TEST(EditBox, InputModesFilterTypedCharacters) {
  const struct {
    int mode;
    const wchar_t* typed;
    const char* result;
  } cases[] = {
      {kEditNormal, L"a1.-\x7f\x1b", "a1.-"},  // control codes refused
      {kEditDecimal, L"1.2.3", "1.23"},       // the second dot is refused
      {kEditDecimal, L"-4a/5", "-4/5"},       // "-", ".", "/" and the digits
      {kEditInteger, L"a1-2.3", "1-23"},
      {kEditReadOnly, L"abc", ""},
      {kEditPassword, L"pw", "pw"},
  };
  for (const auto& c : cases) {
    EditFixture f(Field("", c.mode));
    f.Type(c.typed);
    EXPECT_EQ(f.box.Text(), c.result) << c.mode;
  }
  // Every character that is not a control code goes in, as a keyboard
  // without the IME types it; a pair of halves as one character.
  const struct {
    const wchar_t* typed;
    const wchar_t* result;
  } beyondAscii[] = {
      {L"caf\u00e9", L"caf\u00e9"},                     // é from a European layout
      {L"\u00bd\uff01\u00a0", L"\u00bd\uff01\u00a0"},  // ½, a full-width "!", a no-break space
      {L"a\xD83D\xDE00" L"b", L"a\U0001F600b"},       // a surrogate pair
      {L"\x1c\x1d\x1e\x1f\x01\t\x7f", L""},             // control codes, 28 to 31 too
      {L"\xDE00x\xD83Dy", L"xy"},                      // halves alone are refused
  };
  for (const auto& c : beyondAscii) {
    EditFixture f(Field());
    f.Type(c.typed);
    EXPECT_EQ(f.box.TextWide(), c.result);
  }
  for (int mode : {kEditInteger, kEditDecimal}) {
    EditFixture f(Field("", mode));
    f.Type(L"\u00e9\xD83D\xDE00\uff11" L"7");  // é, a pair, a full-width one: digits only
    EXPECT_EQ(f.box.TextWide(), L"7") << mode;
  }
  // In decimal mode a dot that is selected may be typed over.
  EditFixture f(Field("1.5", kEditDecimal));
  f.Key(VK_END);
  f.Key(VK_LEFT, true);
  f.Key(VK_LEFT, true);
  f.Type(L".");
  EXPECT_EQ(f.box.Text(), "1.");
  // Password mode shows one mask per character, a pair included.
  EditFixture p(Field("a\xF0\x9F\x98\x80", kEditPassword));
  EXPECT_EQ(p.box.model.Shown(1), L"**");
}

TEST(EditBox, DeletingAndMovingOverChineseNeverLeavesHalfACharacter) {
  EditFixture f(Field("a中\xF0\x9F\x98\x80文"));  // a 中 pair 文
  f.Key(VK_END);
  EXPECT_EQ(f.box.caret, (TextPosition{1, 5}));
  f.Key(VK_LEFT);
  EXPECT_EQ(f.box.caret.column, 4);  // behind the pair
  f.Key(VK_LEFT, true);              // selects the pair, both halves
  EXPECT_EQ(f.box.SelectedText(), L"\U0001F600");
  f.Key(VK_DELETE);
  EXPECT_EQ(f.box.Text(), "a中文");
  f.Key(VK_END);
  f.Key(VK_BACK);
  EXPECT_EQ(f.box.Text(), "a中");
  f.box.TextWide(L"x\U0001F600");
  f.Key(VK_END);
  f.Key(VK_BACK);
  EXPECT_EQ(f.box.TextWide(), L"x");
  f.Key(VK_BACK);
  f.Key(VK_BACK);  // nothing left: nothing happens
  EXPECT_EQ(f.box.Text(), "");
  // Typed text goes in at the caret and replaces the selection.
  f.box.Text("价格");
  f.Key(VK_RIGHT);
  f.Type(L"1");
  EXPECT_EQ(f.box.Text(), "价1格");
  f.Key(VK_HOME, true);
  f.Type(L"2");
  EXPECT_EQ(f.box.Text(), "2格");
}

TEST(EditBox, ClipboardCarriesChineseTextBothWays) {
  EditFixture f(Field("行情 数据 \xF0\x9F\x98\x80 3.5"));
  f.Key('A', false, true);
  EXPECT_EQ(f.box.SelectedText(), f.box.TextWide());
  f.Key('C', false, true);
  EXPECT_EQ(ClipboardText(f.window), L"行情 数据 \U0001F600 3.5");

  DuiEditBox other;
  other.Create(f.window, {.x = 20, .y = 60, .width = 200, .height = 24, .text = "前"});
  f.host.SetFocusControl(&other);
  f.Key(VK_END);
  f.Key('V', false, true);
  EXPECT_EQ(other.Text(), "前行情 数据 \xF0\x9F\x98\x80 3.5");
  // Cut copies and removes; a read-only box neither cuts nor pastes.
  f.Key(VK_HOME, true);
  f.Key('X', false, true);
  EXPECT_EQ(other.Text(), "");
  EXPECT_EQ(ClipboardText(f.window), L"前行情 数据 \U0001F600 3.5");
  other.Text("只读");
  other.InputMode(kEditReadOnly);
  f.Key('A', false, true);
  f.Key('X', false, true);
  f.Key('V', false, true);
  EXPECT_EQ(other.Text(), "只读");
  EXPECT_EQ(ClipboardText(f.window), L"前行情 数据 \U0001F600 3.5");
  f.Key('C', false, true);  // copying is fine
  EXPECT_EQ(ClipboardText(f.window), L"只读");
}

TEST(EditBox, PasswordModeRefusesCopyAndTheMenu) {
  EditFixture f(Field("secret", kEditPassword));
  ASSERT_TRUE(SetClipboardText(f.window, L"before"));
  f.Key('A', false, true);  // no select all either
  EXPECT_FALSE(f.box.HasSelection());
  f.Key(VK_HOME);
  f.Key(VK_END, true);
  EXPECT_TRUE(f.box.HasSelection());
  f.Key('C', false, true);
  f.Key('X', false, true);
  EXPECT_EQ(ClipboardText(f.window), L"before");
  EXPECT_EQ(f.box.Text(), "secret");
  int popped = 0;
  EditMenu().SetPopupCallback([&](HWND w, int) {
    ++popped;
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  f.Mouse(WM_MOUSEMOVE, 60, 30);
  f.Mouse(WM_RBUTTONDOWN, 60, 30);
  f.Mouse(WM_RBUTTONUP, 60, 30);
  EXPECT_EQ(popped, 0);
  EditMenu().SetPopupCallback(nullptr);
}

TEST(EditBox, ContextMenuEnablesItsItemsByTheRulesAndCopiesTheSelection) {
  struct {
    int mode;
    const char* text;
    bool select;
    bool clipboard;
    int cut, copy, paste, all;  // expected states: 0 enabled, -1 disabled
  } cases[] = {
      {kEditNormal, "abc", false, false, -1, -1, -1, 0},
      {kEditNormal, "abc", true, true, 0, 0, 0, 0},
      {kEditReadOnly, "abc", true, true, -1, 0, -1, 0},
      {kEditNormal, "", false, true, -1, -1, 0, -1},
  };
  DuiPopupMenu& menu = EditMenu();
  for (const auto& c : cases) {
    EditFixture f(Field(c.text, c.mode));
    if (c.select) f.Key('A', false, true);
    if (c.clipboard) SetClipboardText(f.window, L"x");
    else if (OpenClipboard(f.window)) EmptyClipboard(), CloseClipboard();
    std::vector<int> states;
    menu.SetPopupCallback([&](HWND w, int) {
      for (int i : {1, 2, 3, 5}) states.push_back(menu.ItemState(i));
      PostMessageW(w, WM_KEYDOWN, c.select ? 'C' : VK_ESCAPE, 0);
    });
    // The menu's command goes to the field under the pointer.
    POINT over{60, 30};
    ClientToScreen(f.window, &over);
    SetCursorPos(over.x, over.y);
    f.Mouse(WM_MOUSEMOVE, 60, 30);
    f.Mouse(WM_RBUTTONUP, 60, 30);
    EXPECT_EQ(states, (std::vector<int>{c.cut, c.copy, c.paste, c.all})) << c.mode << c.text;
    if (c.select) {
      EXPECT_EQ(ClipboardText(f.window), L"abc");  // "复制(&C)" chosen with C
    }
  }
  menu.SetPopupCallback(nullptr);
}

TEST(EditBox, MouseClicksDragsAndDoubleClicksSelect) {
  EditFixture f(Field("alpha beta12 gamma"));
  const Gdiplus::RectF area = f.box.textArea;
  auto xOf = [&](int column) { return int(area.X + f.box.model.ColumnX({1, column})); };
  const int y = int(area.Y + area.Height / 2);
  f.Mouse(WM_MOUSEMOVE, xOf(2), y);
  f.Mouse(WM_LBUTTONDOWN, xOf(2), y, MK_LBUTTON);
  EXPECT_EQ(f.box.caret, (TextPosition{1, 2}));
  f.Mouse(WM_MOUSEMOVE, xOf(9), y, MK_LBUTTON);
  f.Mouse(WM_LBUTTONUP, xOf(9), y);
  EXPECT_EQ(f.box.SelectedText(), L"pha bet");
  f.Mouse(WM_MOUSEMOVE, xOf(12) - 30, y);  // moving without the button selects nothing more
  EXPECT_EQ(f.box.SelectedText(), L"pha bet");
  // A double click selects the run of ASCII letters and digits.
  SendMessageW(f.window, WM_LBUTTONDBLCLK, 0, test::Point(xOf(8), y));
  f.Mouse(WM_LBUTTONUP, xOf(8), y);
  EXPECT_EQ(f.box.SelectedText(), L"beta12");
  // The selection is drawn blue with white text; the text outside it is dark.
  const Gdiplus::Color inside = f.host.backBuffer.Pixel(xOf(6) + 1, int(area.Y) + 1);
  EXPECT_LT(inside.GetR(), 120);
  EXPECT_GT(inside.GetB(), 200);
}

TEST(EditBox, MultiLineKeysScrollBarsAndWheel) {
  EditFixture f(Field("", kEditNormal, 1));
  for (int i = 0; i < 12; ++i) {
    f.Type(L"line");
    f.Key(VK_RETURN);
  }
  f.Type(L"last");
  EXPECT_EQ(f.box.model.LineCount(), 13);
  EXPECT_EQ(f.box.caret, (TextPosition{13, 4}));
  // The caret stays in view: the content scrolled and the bar knows how far.
  EXPECT_GT(f.box.scrollY, 0);
  EXPECT_GT(f.box.verticalBar.maximum, 0);
  EXPECT_EQ(f.box.verticalBar.position, int(f.box.scrollY));
  f.Key(VK_UP);
  f.Key(VK_UP, true);
  EXPECT_EQ(f.box.caret, (TextPosition{11, 4}));
  EXPECT_EQ(f.box.SelectedText(), L"\r\nline");
  // Backspace at a line start joins the lines.
  f.Key(VK_HOME);
  f.Key(VK_BACK);
  EXPECT_EQ(f.box.model.LineCount(), 12);
  EXPECT_EQ(f.box.model.Line(10), L"lineline");
  // The wheel scrolls by lines, never past the ends.
  SendMessageW(f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 10), 0);
  EXPECT_EQ(f.box.scrollY, 0);
  SendMessageW(f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_GT(f.box.scrollY, 0);
  EXPECT_EQ(f.box.firstVisibleLine, int(f.box.scrollY / f.box.model.LineHeight()) + 1);
  // Pressing the vertical bar's lower arrow scrolls the text with it.
  const float before = f.box.scrollY;
  DuiScrollBar& bar = f.box.verticalBar;
  const int ax = int(bar.rect.X + bar.secondArrowRect.X + bar.secondArrowRect.Width / 2);
  const int ay = int(bar.rect.Y + bar.secondArrowRect.Y + bar.secondArrowRect.Height / 2);
  f.Mouse(WM_MOUSEMOVE, ax, ay);
  f.Mouse(WM_LBUTTONDOWN, ax, ay, MK_LBUTTON);
  EXPECT_TRUE(test::PumpUntil([&] { return f.box.scrollY > before; }, 1500));  // the held arrow repeats
  f.Mouse(WM_LBUTTONUP, ax, ay);
  EXPECT_EQ(f.box.scrollY, float(bar.position));
  EXPECT_EQ(f.host.focusedControl, &f.box);  // the bar takes no focus from the box
  // A long line scrolls sideways to keep the caret visible.
  f.box.Text(std::string(120, 'w'));
  f.Key(VK_END);
  EXPECT_GT(f.box.scrollX, 0);
  EXPECT_GT(f.box.horizontalBar.maximum, 0);
  const Gdiplus::RectF caret = f.box.CaretRect();
  EXPECT_LE(caret.X, f.box.textArea.X + f.box.textArea.Width);
}

TEST(EditBox, CaretBlinksOnlyWhileFocused) {
  EditFixture f(Field("abc"));
  f.Key(VK_END);
  const Gdiplus::RectF c = f.box.CaretRect();
  auto caretDrawn = [&] {
    const Gdiplus::Color px = f.host.backBuffer.Pixel(int(c.X), int(c.Y + c.Height / 2));
    return px.GetR() < 100;
  };
  EXPECT_TRUE(f.box.caretOn);
  EXPECT_TRUE(caretDrawn());
  EXPECT_TRUE(test::PumpUntil([&] { return !f.box.caretOn; }, 1500));
  EXPECT_FALSE(caretDrawn());
  EXPECT_TRUE(test::PumpUntil([&] { return f.box.caretOn; }, 1500));
  test::RecordingControl other;
  other.Make(f.window, 300, 200, 50, 30);
  f.host.SetFocusControl(&other);
  EXPECT_FALSE(f.box.caretOn);
  EXPECT_FALSE(caretDrawn());
  test::Pump(600);
  EXPECT_FALSE(f.box.caretOn);
}

TEST(EditBox, TabShowsTheFocusCueAClickDoesNot) {
  EditFixture f(Field(""));
  test::RecordingControl other;
  other.Make(f.window, 300, 200, 50, 30);
  const Gdiplus::RectF area = f.box.textArea;
  auto cueDrawn = [&] {  // the dashed outline on the text area's top edge
    int dark = 0;
    for (int x = int(area.X); x < int(area.X + 40); ++x) dark += f.host.backBuffer.Pixel(x, int(area.Y)).GetR() < 150;
    return dark > 5;
  };
  f.host.SetFocusControl(&other);
  f.Click(int(area.X + 20), int(area.Y + 5));
  EXPECT_EQ(f.host.focusedControl, &f.box);
  EXPECT_FALSE(cueDrawn());
  f.host.SetFocusControl(&other);
  SendMessageW(f.window, WM_KEYDOWN, VK_TAB, 0);  // Tab passes through the box's keys to the host
  EXPECT_EQ(f.host.focusedControl, &f.box);
  EXPECT_TRUE(cueDrawn());
}

TEST(EditBox, HiddenFieldKeepsItsTextAndTheChangedHandlerSeesEdits) {
  test::HostFixture f;
  DuiEditBox hidden;
  hidden.Create(f.window, {.x = 170, .y = 408, .width = 150, .height = 20, .border = 1, .visible = 0});
  hidden.Text("C:\\程序\\目录");
  EXPECT_EQ(hidden.Text(), "C:\\程序\\目录");
  f.host.SetFocusControl(&hidden);
  EXPECT_NE(f.host.focusedControl, &hidden);  // never focused

  EditFixture e(Field("ab"));
  int changes = 0;
  e.box.SetChangedHandler([&](DuiControl* parent, DuiEditBox* box) {
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(box, &e.box);
    ++changes;
  });
  e.Type(L"c");
  e.Key(VK_BACK);
  e.box.Text("set by the program");  // not an edit
  e.Key(VK_LEFT);
  EXPECT_EQ(changes, 2);
}

TEST(EditBox, ImeResultTextIsInsertedAndTheCompositionWindowFollowsTheCaret) {
  EditFixture f(Field("ab"));
  f.Key(VK_END);
  HIMC ime = ImmGetContext(f.window);
  if (!ime) GTEST_SKIP() << "no input context on this system";
  COMPOSITIONFORM place{};
  ImmGetCompositionWindow(ime, &place);
  const Gdiplus::RectF caret = f.box.CaretRect();
  EXPECT_EQ(place.ptCurrentPos.x, LONG(caret.X));
  EXPECT_EQ(place.ptCurrentPos.y, LONG(caret.Y));
  const std::wstring typed = L"中a文";
  const bool set = ImmSetCompositionStringW(ime, SCS_SETSTR, const_cast<wchar_t*>(typed.c_str()),
                                            DWORD(typed.size() * 2), nullptr, 0) &&
                   ImmNotifyIME(ime, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  ImmReleaseContext(f.window, ime);
  if (!set) GTEST_SKIP() << "this input context takes no composition";
  test::Pump(20);
  EXPECT_EQ(f.box.Text(), "ab中a文");  // once: the characters the window makes of it are not typed again
  f.Type(L"c");
  EXPECT_EQ(f.box.Text(), "ab中a文c");
  // Modes other than normal type without the IME.
  EditFixture digits(Field("", kEditInteger));
  EXPECT_EQ(ImmGetContext(digits.window), nullptr);
}

}  // namespace
}  // namespace vb
