// DuiEditBox: the kit's text field (type code 9), single- or multi-line.
//
// It keeps its text in an EditTextModel (edit_text_model.h) and draws it
// itself: background, border, text, the selection (filled blue, its
// characters again in white) and a blinking caret, a one-pixel line the box
// paints into its own surface while it has the focus (a 500 ms timer of the
// host window toggles it). A hidden system caret follows the drawn one so
// the input-method editor puts its composition window at the caret; text
// the IME composes arrives as its result string (WM_IME_COMPOSITION) and is
// inserted like typed text. The caret moves, deletes and selects by whole
// characters: a surrogate pair is one character in every mode. Typed
// characters (WM_CHAR) go in unless they are control codes (below 32, and
// 127); the two halves of a pair go in together.
// The keys and the mouse are told at OnEvent.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/control.h"
#include "ui/controls/edit_text_model.h"
#include "ui/controls/scroll_bar.h"

namespace vb {

class DuiEditBox;

enum EditInputMode : int {
  kEditNormal = 0,
  kEditReadOnly = 1,
  kEditPassword = 2,
  kEditInteger = 3,
  kEditDecimal = 4,
};

// Scroll-bar flags of a multi-line box.
enum EditScrollBars : int { kEditHorizontalBar = 1, kEditVerticalBar = 2 };

// The context-menu and Ctrl+letter commands (character codes of X, C, V, A).
enum EditCommand : int { kEditCut = 88, kEditCopy = 67, kEditPaste = 86, kEditSelectAll = 65 };

// Called after every change the user makes; `parent` is the box's parent
// control, null at top level.
using EditChangedHandler = std::function<void(DuiControl* parent, DuiEditBox* box)>;

// Milliseconds between two caret blinks.
inline constexpr int kCaretBlinkPeriod = 500;

struct EditBoxCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::string text;                           // UTF-8
  std::optional<Argb> textColour;             // default ToArgb(black, 230)
  std::optional<Argb> background;             // default ToArgb(white, 160)
  std::optional<std::string> fontFace;        // any font argument makes an own font
  std::optional<float> fontSize;              // pixels, default 12
  std::optional<int> fontStyle;
  int multiLine = 0;
  int inputMode = kEditNormal;                // EditInputMode
  std::optional<std::string> passwordChar;    // UTF-8, default "*"
  std::optional<int> scrollBars;              // EditScrollBars bits; default 3 multi-line, always 0 single-line
  std::optional<Argb> border;                 // border styles of labels; default ToArgb(black, 80)
  std::optional<int> visible;
};

class DuiEditBox : public DuiControl {
 public:
  DuiEditBox() = default;
  ~DuiEditBox() override;

  // Keys (routed by the host to the focused control): Ctrl+A/C/V/X, Backspace,
  // Delete, Enter (multi-line), Home, End, the arrows, with Shift extending
  // the selection. The mouse places the caret, drags a selection, selects a
  // word on a double click, opens EditMenu (ui/controls/popup_menu.h) on a
  // right click, and in multi-line mode the wheel scrolls. The menu's
  // commands come back as WM_COMMAND 88, 67, 86, 65. The clipboard carries
  // CF_UNICODETEXT. Input modes: read-only, password (shown masked; no copy,
  // no menu), integer and decimal. A multi-line box has two DuiScrollBar
  // children (scroll_bar.h).
  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  ControlHandle Create(ControlParent parent, const EditBoxCreateArgs& args);
  void Paint();

  // The whole text (UTF-8); setting it puts the caret at the start and
  // does not call the changed handler.
  std::string Text(std::optional<std::string> text = {});
  std::wstring TextWide(std::optional<std::wstring> text = {});
  bool HasText() const { return !model.Text().empty(); }
  Argb TextColour(std::optional<Argb> value = {});
  Argb BackgroundColour(std::optional<Argb> value = {});
  int InputMode(std::optional<int> value = {});
  void SetChangedHandler(EditChangedHandler routine) { onChanged = std::move(routine); }
  void ReleaseFont();
  const Gdiplus::Font* Font() const { return ownFont.Get(); }

  // Editing as the keys and the menu do it (each respects the input mode).
  // Inserts at the caret, replacing the selection; false when refused.
  bool InsertText(std::wstring_view text);
  // Removes the selection; false when there is none (or read-only).
  bool DeleteSelection(bool notify = true);
  // Runs a command of EditCommand; false when the mode or state refuses it.
  bool RunCommand(int command);
  // Handles a typed character (WM_CHAR); false when refused.
  bool TypeCharacter(wchar_t c);
  // Handles a key press (WM_KEYDOWN) with the given modifier state; true
  // when the key belongs to the box.
  bool PressKey(int key, bool shift, bool control);
  std::wstring SelectedText() const { return model.Range(anchor, caret); }
  bool HasSelection() const { return anchor != caret; }
  void Select(TextPosition from, TextPosition to);
  // The caret in host client pixels (x, top, 1, caret height).
  Gdiplus::RectF CaretRect() const;
  // The text position under a host client point.
  TextPosition PositionAt(float x, float y) const;
  // Pops EditMenu up at the pointer with its items enabled for this box.
  void OpenContextMenu();

  EditTextModel model;
  std::unique_ptr<Gdiplus::StringFormat> format;  // owned
  OwnOrDefaultFont ownFont;  // owned when the control has its own
  Argb textColour = 0;
  Argb background = 0;
  Argb border = 0;                // as drawn
  Argb configuredBorder = 0;      // as created
  int inputMode = kEditNormal;
  std::wstring passwordChar = L"*";
  int multiLine = 0;
  int scrollBarFlags = 0;
  float scrollX = 0, scrollY = 0;  // pixels the content is scrolled by (>= 0)
  TextPosition anchor, caret;
  Gdiplus::RectF textArea;         // host client pixels
  int firstVisibleLine = 1, lastVisibleLine = 1;
  DuiScrollBar verticalBar, horizontalBar;  // owned children (multi-line)
  bool caretOn = false;            // blink phase: drawn
  bool selecting = false;          // the left button drags a selection
  EditChangedHandler onChanged;

 private:
  float CaretHeight() const;
  void LayoutText();
  // Scrolls so the caret is inside the text area, updates the bars and
  // the system caret, then repaints.
  void CaretMoved(bool extend, TextPosition to);
  void Changed(bool notify);
  void UpdateScrollBars();
  void PlaceSystemCaret();
  void RestartBlink();
  void StopBlink();
  bool CopySelection();
  void SelectWordAt(TextPosition p);
  void OnFocus(bool gained);
  // The steps of OnEvent.
  Gdiplus::RectF BarRect(bool vertical) const;
  void CreateScrollBars();
  void PlaceScrollBars();
  void OnDestroyed();
  bool OnCharacter(wchar_t c);  // WM_CHAR; true when taken
  void InsertImeResult();
  void OnLeftButtonDown(WPARAM wParam, LPARAM lParam);
  bool ScrollByWheel(int delta);  // true when the box scrolled

  wchar_t pendingHighSurrogate = 0;  // first half of a pair typed as two WM_CHARs
  std::wstring imeEcho;            // result text the window will send again as WM_CHAR
  HIMC savedImeContext = nullptr;  // not owned: the window's context while detached
  bool imeDetached = false;
  bool systemCaret = false;        // this box made the thread's system caret
};

// Text on the clipboard as CF_UNICODETEXT; empty when there is none.
std::wstring ClipboardText(HWND owner);
// Puts the text on the clipboard as CF_UNICODETEXT; false when it fails.
bool SetClipboardText(HWND owner, std::wstring_view text);

}  // namespace vb
