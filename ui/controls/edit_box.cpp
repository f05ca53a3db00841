#include "ui/controls/edit_box.h"

#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

constexpr float kBarThickness = 10;
constexpr Argb kSelectionColour = 0xFE3399FF;  // ToArgb(RGB(51, 153, 255))

// Only ASCII letters and digits count, so an underscore or an accented letter ends a word for
// `SelectWordAt`.
bool IsAsciiWordChar(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// The high bit of the SHORT marks a held key, which makes it negative. The state belongs to the
// message being handled, not to the moment of the call.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// Opens the clipboard, waiting a little while another program holds it.
bool OpenClipboardFor(HWND owner) {
  // Five tries with a 5 ms pause after each failure keep the UI thread waiting only briefly. After
  // true the caller must call `CloseClipboard`, or other programs stay locked out.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(5);
  }
  return false;
}

}  // namespace

// Returns an empty string alike for no text on the clipboard, a busy clipboard and a failed lock;
// `InsertText` then does nothing.
std::wstring ClipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardFor(owner)) return {};
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The block comes from another program and may lack a terminator, so the search stops at the
      // block's size. The block may also be larger than the text, so the first null ends it.
      const size_t limit = GlobalSize(data) / sizeof(wchar_t);
      text.assign(chars, std::find(chars, chars + limit, L'\0'));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The block is filled before the clipboard is opened, so a failed allocation leaves the old
// clipboard contents alone. Returns true only when the text was really placed, which cutting
// depends on.
bool SetClipboardText(HWND owner, std::wstring_view text) {
  // The clipboard needs a movable block and a terminated string: "abc" takes 4 characters, 8
  // bytes.
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  if (!block) return false;
  auto* chars = static_cast<wchar_t*>(GlobalLock(block.get()));
  if (!chars) return false;
  std::copy(text.begin(), text.end(), chars);
  chars[text.size()] = L'\0';
  GlobalUnlock(block.get());
  if (!OpenClipboardFor(owner)) return false;
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_UNICODETEXT, block.get()) != nullptr;
  if (placed) block.release();  // the clipboard owns it now
  CloseClipboard();
  return placed;
}

// Called here and not left to the base destructor, because by then virtual calls such as `OnEvent`
// would no longer reach this class.
DuiEditBox::~DuiEditBox() { Destroy(); }

// A control that already exists keeps its state and ignores the new arguments. Font, format and
// model are prepared before the base `Create`, because handling the created event lays out the
// text with them.
ControlHandle DuiEditBox::Create(ControlParent parent, const EditBoxCreateArgs& a) {
  if (Created()) return handle;
  textColour = a.textColour.value_or(ToArgb(0, 230));
  background = a.background.value_or(ToArgb(0xFFFFFF, 160));
  border = configuredBorder = a.border.value_or(ToArgb(0, 80));
  if (a.fontFace || a.fontSize || a.fontStyle) {
    ownFont = ChangedFont(Kit().DefaultFont.get(), {.face = a.fontFace, .size = a.fontSize, .style = a.fontStyle});
  }
  multiLine = a.multiLine ? 1 : 0;
  inputMode = a.inputMode;
  passwordChar = ToWide(a.passwordChar.value_or("*"));
  // `LayoutText` passes an empty mask to mean plain text, so an empty password character would
  // show the password.
  if (passwordChar.empty()) passwordChar = L"*";
  // A single-line box has no bars. A multi-line box gets both unless the caller chooses, and the
  // mask drops any other bits.
  scrollBarFlags = multiLine ? a.scrollBars.value_or(kEditHorizontalBar | kEditVerticalBar) & 3 : 0;
  int flags = Gdiplus::StringFormatFlagsNoFontFallback | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
              Gdiplus::StringFormatFlagsNoClip;
  if (scrollBarFlags == kEditVerticalBar) flags |= Gdiplus::StringFormatFlagsLineLimit;
  format = MakeStringFormat({.flags = flags, .trimming = Gdiplus::StringTrimmingNone});
  if (format) {
    const float tab = 32;
    format->SetTabStops(0, 1, &tab);
  }
  model = EditTextModel(multiLine != 0);
  model.SetText(ToWide(a.text));
  // {1, 0} is the start of the text. The reset matters when a destroyed box is created again with
  // old positions still in it.
  anchor = caret = {1, 0};
  scrollX = scrollY = 0;
  const ControlHandle result = DuiControl::Create(
      parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeEditBox,
               .visible = a.visible.value_or(1), .focusable = 1,
               .systemCursor = int(reinterpret_cast<uintptr_t>(IDC_IBEAM))});
  // `OnDestroyed` normally releases these two; a box that was never created has to do it here.
  if (!result) {
    format.reset();
    ownFont.reset();
  }
  return result;
}

void DuiEditBox::ReleaseFont() { ownFont.reset(); }

float DuiEditBox::CaretHeight() const { return model.LineHeight(); }

// Works out `textArea` and has the model measure its lines. Must run after a change of text, size
// or mask and before anything asks the model for a column's x or for the line height.
void DuiEditBox::LayoutText() {
  // Without a surface of its own the box measures on the kit's scratch graphics.
  Gdiplus::Graphics* g = graphics ? graphics : Kit().ScratchSurface.Graphics();
  const Gdiplus::Font* font = Font();
  const float fontHeight = (g && font) ? font->GetHeight(g) : 12;
  // A whole number of pixels per line with some room added: a font height of 15.4 gives 18, and
  // the fallback of 12 gives 15.
  const float lineHeight = std::floor(fontHeight + 3);
  // Keeps 2 pixels clear on each side for the border, and never goes negative in a tiny box. A
  // single line is centred instead: in a box 24 high with lines of 18 it starts 3 pixels down.
  textArea = Gdiplus::RectF(rect.X + 2, rect.Y + 2, std::max(0.0f, rect.Width - 4), std::max(0.0f, rect.Height - 4));
  if (!multiLine) {
    textArea.Y = rect.Y + std::floor((rect.Height - lineHeight) / 2);
    textArea.Height = lineHeight;
  }
  if (g) {
    model.Layout(*g, {.font = font, .format = format.get(), .lineHeight = lineHeight,
                      .mask = inputMode == kEditPassword ? passwordChar : std::wstring()});
  }
}

// Brings the scroll offsets back into range, derives the visible lines from them and passes both
// to the bars. With 10 lines of 18 pixels in an area 100 high, `maxY` is 80; at `scrollY` 40 the
// visible lines are 3 to 8.
void DuiEditBox::UpdateScrollBars() {
  const float lh = std::max(1.0f, model.LineHeight());
  // The extra 2 pixels leave room for the caret after the end of the widest line. Without them the
  // clamp below would undo the scrolling `CaretMoved` did to show it there.
  const float maxX = std::max(0.0f, std::ceil(model.ContentWidth() + 2 - textArea.Width));
  const float maxY = multiLine ? std::max(0.0f, float(model.LineCount()) * lh - textArea.Height) : 0.0f;
  scrollX = std::clamp(scrollX, 0.0f, maxX);
  scrollY = std::clamp(scrollY, 0.0f, std::ceil(maxY));
  firstVisibleLine = int(scrollY / lh) + 1;
  lastVisibleLine = std::min(model.LineCount(), int((scrollY + textArea.Height) / lh) + 1);
  if (!multiLine) return;
  if (horizontalBar.Created()) {
    horizontalBar.Maximum(int(maxX));
    horizontalBar.Position(int(scrollX));
  }
  if (verticalBar.Created()) {
    verticalBar.Maximum(int(std::ceil(maxY)));
    verticalBar.Position(int(scrollY));
  }
}

// In host client pixels, as the system caret and the IME need it. The x is rounded down so that
// the 1-pixel bar falls on a whole pixel: area at 12, scrolled by 5, column at 20.6 gives 27.
Gdiplus::RectF DuiEditBox::CaretRect() const {
  const float x = textArea.X - scrollX + model.ColumnX(caret);
  const float y = textArea.Y - scrollY + float(caret.line - 1) * model.LineHeight();
  return Gdiplus::RectF(std::floor(x), y, 1, CaretHeight());
}

TextPosition DuiEditBox::PositionAt(float x, float y) const {
  int line = 1;
  if (multiLine) {
    line = int(std::floor((y - textArea.Y + scrollY) / std::max(1.0f, model.LineHeight()))) + 1;
    line = std::clamp(line, 1, model.LineCount());
  }
  return {line, model.ColumnAt(line, x - textArea.X + scrollX)};
}

void DuiEditBox::PlaceSystemCaret() {
  if (!systemCaret || !window) return;
  // The system caret and the IME window take physical client pixels.
  const DisplayScale s = Scale();
  const Gdiplus::RectF r = CaretRect();
  const LONG x = s.Identity() ? LONG(r.X) : s.Pixels(r.X), y = s.Identity() ? LONG(r.Y) : s.Pixels(r.Y);
  SetCaretPos(int(x), int(y));
  if (HIMC ime = ImmGetContext(window)) {
    COMPOSITIONFORM place{};
    place.dwStyle = CFS_POINT;
    place.ptCurrentPos = {x, y};
    ImmSetCompositionWindow(ime, &place);
    ImmReleaseContext(window, ime);
  }
}

// Setting a timer under an identifier already in use restarts its period. With `caretOn` set as
// well, the caret stays solid while the user types or moves it.
void DuiEditBox::RestartBlink() {
  if (!Created() || !IsWindow(window)) return;
  caretOn = true;
  SetTimer(window, handle, kCaretBlinkPeriod, nullptr);
}

void DuiEditBox::StopBlink() {
  if (Created() && IsWindow(window)) KillTimer(window, handle);
  caretOn = false;
}

// Every caret movement ends here. With `extend` the anchor stays and the selection grows or
// shrinks; without it the anchor joins the caret and the selection is gone. The layout must be
// current, since the scrolling below uses the model's measurements.
void DuiEditBox::CaretMoved(bool extend, TextPosition to) {
  caret = model.Clamp(to);
  if (!extend) anchor = caret;
  // The text may have become shorter since the anchor was set.
  anchor = model.Clamp(anchor);
  // Scroll just far enough to show the caret.
  const float cx = model.ColumnX(caret);
  // Leaves the last pixel column for the caret: with an area 100 wide and the caret at 250,
  // `scrollX` becomes 151 and the caret shows at 99.
  if (cx - scrollX < 0) scrollX = cx;
  if (cx - scrollX > textArea.Width - 1) scrollX = cx - textArea.Width + 1;
  if (multiLine) {
    const float top = float(caret.line - 1) * model.LineHeight();
    if (top < scrollY) scrollY = top;
    if (top + model.LineHeight() > scrollY + textArea.Height) scrollY = top + model.LineHeight() - textArea.Height;
  }
  // Comes before placing the caret, because it may still change the scroll offsets that
  // `CaretRect` subtracts.
  UpdateScrollBars();
  PlaceSystemCaret();
  if (HasFocus()) RestartBlink();
  Paint();
}

void DuiEditBox::Changed(bool notify) {
  if (notify && onChanged) onChanged(parent, this);
}

// The anchor is set first and kept by `extend`; equal positions just place the caret.
void DuiEditBox::Select(TextPosition from, TextPosition to) {
  anchor = model.Clamp(from);
  CaretMoved(true, to);
}

// Replaces the selection, if there is one, with the text. Returns false when nothing was inserted.
bool DuiEditBox::InsertText(std::wstring_view text) {
  if (inputMode == kEditReadOnly || text.empty()) return false;
  // Normalised before the selection is deleted, so that text which comes down to nothing does not
  // cost the user the selection.
  const std::wstring piece = EditTextModel::Normalise(text, multiLine != 0);
  if (piece.empty()) return false;
  // No notification here: replacing a selection is one change and is reported once, at the end.
  DeleteSelection(false);
  caret = model.Insert(caret, piece);
  LayoutText();
  CaretMoved(false, caret);
  Changed(true);
  return true;
}

bool DuiEditBox::DeleteSelection(bool notify) {
  if (inputMode == kEditReadOnly || !HasSelection()) return false;
  caret = model.Delete(anchor, caret);
  LayoutText();
  CaretMoved(false, caret);
  Changed(notify);
  return true;
}

// Hidden text must not leave a password box, while a read-only box may be copied from. False also
// covers a clipboard that could not be filled.
bool DuiEditBox::CopySelection() {
  if (inputMode == kEditPassword || !HasSelection()) return false;
  return SetClipboardText(window, SelectedText());
}

// The shared entry for the keyboard shortcuts and the context menu. A password box refuses every
// command, paste included.
bool DuiEditBox::RunCommand(int command) {
  if (inputMode == kEditPassword) return false;
  switch (command) {
    case kEditSelectAll:
      if (!HasText()) return false;
      Select({1, 0}, model.End());
      return true;
    case kEditCopy: return CopySelection();
    case kEditPaste: return InsertText(ClipboardText(window));
    case kEditCut:
      // The text is deleted only after it has reached the clipboard; if another program holds the
      // clipboard, nothing is lost.
      if (inputMode == kEditReadOnly || !CopySelection()) return false;
      return DeleteSelection();
    default: return false;
  }
}

bool DuiEditBox::TypeCharacter(wchar_t c) {
  // A character beyond the basic plane comes as two WM_CHARs: the first
  // half waits for the second and both go in as one character.
  const wchar_t high = pendingHighSurrogate;
  // Cleared before any check, so a first half pairs only with the character directly after it.
  pendingHighSurrogate = 0;
  const bool highHalf = c >= 0xD800 && c <= 0xDBFF, lowHalf = c >= 0xDC00 && c <= 0xDFFF;
  // Backspace and Enter arrive a second time as characters 8 and 13, after `PressKey` has already
  // acted on them.
  if (c < 32 || c == 127 || inputMode == kEditReadOnly) return false;  // control codes
  const bool digit = c >= L'0' && c <= L'9';
  if (inputMode == kEditInteger && !digit && c != L'-') return false;
  if (inputMode == kEditDecimal) {
    if (c < 45 || c > 57) return false;
    if (c == L'.') {
      // A second dot is refused; a dot inside the selection is replaced.
      const std::wstring& all = model.Text();
      size_t from = model.IndexOf(anchor), to = model.IndexOf(caret);
      if (from > to) std::swap(from, to);
      // In "12.5" with the dot selected, `from` is 2 and `to` is 3: the dot at 2 is not before 2
      // and none follows, so the new one is accepted. With the caret at the end and nothing
      // selected, 2 is before 4 and it is refused. No dot at all gives `npos`, which is never
      // below `from`.
      if (all.find(L'.') < from || all.find(L'.', to) != std::wstring::npos) return false;
    }
  }
  if (highHalf) {
    pendingHighSurrogate = c;
    return true;
  }
  if (lowHalf) return high && InsertText(std::wstring{high, c});  // half a pair alone is refused
  return InsertText(std::wstring(1, c));
}

// True means the key is used up, even when it changed nothing, such as a refused paste or
// Backspace in a read-only box. Control with a key not listed falls through to the plain keys, so
// Control+Left moves like Left.
bool DuiEditBox::PressKey(int key, bool shift, bool control) {
  if (control) {
    switch (key) {
      case 'A': RunCommand(kEditSelectAll); return true;
      case 'C': RunCommand(kEditCopy); return true;
      case 'V': RunCommand(kEditPaste); return true;
      case 'X': RunCommand(kEditCut); return true;
      default: break;
    }
  }
  switch (key) {
    case VK_BACK:
      if (inputMode == kEditReadOnly) return true;
      if (!DeleteSelection()) {
        // With nothing selected, the previous character is selected and then deleted the usual
        // way. At the start of the text `Before` gives the same position and nothing happens.
        const TextPosition before = model.Before(caret);
        if (before != caret) {
          anchor = before;
          DeleteSelection();
        }
      }
      return true;
    case VK_DELETE: DeleteSelection(); return true;
    case VK_RETURN:
      if (multiLine) InsertText(L"\r\n");
      return true;
    case VK_HOME: CaretMoved(shift, {caret.line, 0}); return true;
    case VK_END: CaretMoved(shift, {caret.line, model.LineLength(caret.line)}); return true;
    case VK_LEFT: CaretMoved(shift, model.Before(caret)); return true;
    case VK_RIGHT: CaretMoved(shift, model.After(caret)); return true;
    case VK_UP:
    case VK_DOWN: {
      if (!multiLine) return true;
      // Looks for the column at the caret's present x on the neighbouring line. No earlier x is
      // remembered, so after passing a short line the next move starts from where the caret landed
      // there.
      const int line = caret.line + (key == VK_UP ? -1 : 1);
      if (model.IsValidLine(line)) CaretMoved(shift, {line, model.ColumnAt(line, model.ColumnX(caret))});
      return true;
    }
    default: return false;
  }
}

// Does nothing in a password box, where the selection would reveal where the hidden words begin
// and end.
void DuiEditBox::SelectWordAt(TextPosition p) {
  if (inputMode == kEditPassword) return;
  const std::wstring_view line = model.Line(p.line);
  // Grows in both directions from the click: in "ab cd" at column 4, `from` goes to 3 and `to` to
  // 5. With no word character on either side both stay put and only the caret is placed.
  size_t from = size_t(p.column), to = size_t(p.column);
  while (from > 0 && IsAsciiWordChar(line[from - 1])) --from;
  while (to < line.size() && IsAsciiWordChar(line[to])) ++to;
  Select({p.line, int(from)}, {p.line, int(to)});
}

// Item states are worked out at each opening, since selection, mode and clipboard change in
// between. A chosen command comes back to `OnEvent` as WM_COMMAND.
void DuiEditBox::OpenContextMenu() {
  if (inputMode == kEditPassword || !Created()) return;
  DuiPopupMenu& menu = EditMenu();
  const bool readOnly = inputMode == kEditReadOnly;
  // `ItemState` is given positions counted from 1, while the vector counts from 0.
  for (int i = 1; i <= int(menu.items.size()); ++i) {
    const MenuItemRecord& item = menu.items[size_t(i - 1)];
    if (item.kind == kItemSeparator) continue;
    bool enabled = true;
    switch (item.command) {
      case kEditCut: enabled = HasSelection() && !readOnly; break;
      case kEditCopy: enabled = HasSelection(); break;
      case kEditPaste: enabled = !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT); break;
      case kEditSelectAll: enabled = HasText(); break;
      default: break;
    }
    menu.ItemState(i, enabled ? kItemNormal : kItemDisabled);
  }
  menu.Popup(window);
}

void DuiEditBox::OnFocus(bool gained) {
  if (!window) return;
  if (gained) {
    if (inputMode != kEditNormal && !imeDetached) {
      savedImeContext = ImmAssociateContext(window, nullptr);
      imeDetached = true;
    }
    systemCaret = CreateCaret(window, nullptr, int(Scale().LineWidth(1)), Scale().Identity() ? int(CaretHeight())
                                                                                   : Scale().Pixels(CaretHeight())) != 0;
    PlaceSystemCaret();
    RestartBlink();
  } else {
    if (imeDetached) {
      ImmAssociateContext(window, savedImeContext);
      imeDetached = false;
      savedImeContext = nullptr;
    }
    if (systemCaret) DestroyCaret();
    systemCaret = false;
    StopBlink();
    selecting = false;
  }
  Paint();
}

// 0 tells the caller that the event is used up. The cases that break out return -1 although they
// were acted on.
LRESULT DuiEditBox::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case kEventCreated:
      // The layout comes first because the bar ranges depend on it, and the bars must exist before
      // `UpdateScrollBars` can set them.
      LayoutText();
      if (multiLine) CreateScrollBars();
      UpdateScrollBars();
      break;
    case kEventDestroyed: OnDestroyed(); break;
    case kEventPaint: Paint(); break;
    case kEventTimer:
      caretOn = !caretOn;
      Paint();
      break;
    case kEventFocusGained: OnFocus(true); break;
    case kEventFocusLost: OnFocus(false); break;
    case kEventResized:
      LayoutText();
      if (multiLine) PlaceScrollBars();
      UpdateScrollBars();
      Paint();
      break;
    case kEventOpacityChanged:
      // The bars are controls with surfaces of their own, so the box's opacity has to be passed
      // on.
      if (verticalBar.Created()) verticalBar.Opacity(opacity);
      if (horizontalBar.Created()) horizontalBar.Opacity(opacity);
      break;
    case WM_KEYDOWN:
      return PressKey(int(wParam), KeyDown(VK_SHIFT), KeyDown(VK_CONTROL)) ? 0 : -1;
    case WM_CHAR: return OnCharacter(wchar_t(wParam)) ? 0 : -1;
    case WM_IME_COMPOSITION:
      if (lParam & GCS_RESULTSTR) InsertImeResult();
      PlaceSystemCaret();
      break;
    case WM_COMMAND:
      // Only the commands meant for this box: the edit menu names the
      // control it was opened over.
      if (ControlHandle(lParam) == handle) RunCommand(LOWORD(wParam));
      return 0;
    case WM_LBUTTONDOWN: OnLeftButtonDown(wParam, lParam); break;
    case WM_MOUSEMOVE:
      if (selecting) CaretMoved(true, PositionAt(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam))));
      break;
    case WM_LBUTTONUP: selecting = false; break;
    case WM_RBUTTONUP: OpenContextMenu(); break;
    case WM_MOUSEWHEEL:
      if (ScrollByWheel(GET_WHEEL_DELTA_WPARAM(wParam))) return 0;
      break;
    default: break;
  }
  return -1;
}

// The two bars' places: along the right and bottom edges, each leaving the
// corner to the other when both are shown.
Gdiplus::RectF DuiEditBox::BarRect(bool vertical) const {
  // For a 200 x 100 box at (0, 0) with both bars, the vertical one is 10 x 90 at (190, 0) and the
  // horizontal one 190 x 10 at (0, 90).
  const bool both = scrollBarFlags == (kEditHorizontalBar | kEditVerticalBar);
  if (vertical) {
    return {rect.X + rect.Width - kBarThickness, rect.Y, kBarThickness, rect.Height - (both ? kBarThickness : 0)};
  }
  return {rect.X, rect.Y + rect.Height - kBarThickness, rect.Width - (both ? kBarThickness : 0), kBarThickness};
}

// Both bars are created even when the flags ask for one or none; the unwanted ones are merely
// hidden. `ScrollByWheel` reads the vertical bar's range, so the wheel works without a visible
// bar.
void DuiEditBox::CreateScrollBars() {
  const int shown = visible;
  const Gdiplus::RectF v = BarRect(true), h = BarRect(false);
  verticalBar.Create(this, {.x = v.X, .y = v.Y, .width = v.Width, .height = v.Height, .maximum = 0,
                            .orientation = kScrollVertical, .focusable = 0,
                            .visible = (scrollBarFlags & kEditVerticalBar) ? shown : 0});
  horizontalBar.Create(this, {.x = h.X, .y = h.Y, .width = h.Width, .height = h.Height, .maximum = 0,
                              .orientation = kScrollHorizontal, .focusable = 0,
                              .visible = (scrollBarFlags & kEditHorizontalBar) ? shown : 0});
  // Scrolling by a bar moves only the view. The caret keeps its place in the text and may go out
  // of sight until it is next moved.
  verticalBar.SetHandler([this](DuiControl*, DuiScrollBar*, int position) {
    scrollY = float(position);
    UpdateScrollBars();
    PlaceSystemCaret();
    Paint();
  });
  horizontalBar.SetHandler([this](DuiControl*, DuiScrollBar*, int position) {
    scrollX = float(position);
    UpdateScrollBars();
    PlaceSystemCaret();
    Paint();
  });
}

void DuiEditBox::PlaceScrollBars() {
  const Gdiplus::RectF v = BarRect(true), h = BarRect(false);
  verticalBar.Move({.x = v.X, .y = v.Y, .width = v.Width, .height = v.Height});
  horizontalBar.Move({.x = h.X, .y = h.Y, .width = h.Width, .height = h.Height});
}

// Undoes whatever `OnFocus` may have left in place, in case the box is destroyed while focused.
// Each part checks its own flag, so nothing is undone twice.
void DuiEditBox::OnDestroyed() {
  StopBlink();
  if (imeDetached && IsWindow(window)) ImmAssociateContext(window, savedImeContext);
  imeDetached = false;
  if (systemCaret) DestroyCaret();
  systemCaret = false;
  format.reset();
  ReleaseFont();
  selecting = false;
}

bool DuiEditBox::OnCharacter(wchar_t c) {
  // The window turns an IME result into characters as well; those were
  // inserted with the result already.
  if (!imeEcho.empty() && imeEcho.front() == c) {
    imeEcho.erase(0, 1);
    return true;
  }
  // A character that does not match means the expected echo is not coming. Keeping the rest would
  // swallow a matching character typed later.
  imeEcho.clear();
  return TypeCharacter(c);
}

void DuiEditBox::InsertImeResult() {
  std::wstring result;
  if (HIMC ime = ImmGetContext(window)) {
    // The first call gives the length in bytes, the second fills the buffer: 6 bytes make 3
    // characters.
    const LONG bytes = ImmGetCompositionStringW(ime, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
      result.resize(size_t(bytes) / sizeof(wchar_t));
      ImmGetCompositionStringW(ime, GCS_RESULTSTR, result.data(), DWORD(bytes));
    }
    ImmReleaseContext(window, ime);
  }
  // The echo is expected only if the text went in. After a refusal the characters go to
  // `TypeCharacter` and are judged there.
  if (InsertText(result)) imeEcho = result;
}

void DuiEditBox::OnLeftButtonDown(WPARAM wParam, LPARAM lParam) {
  const TextPosition at = PositionAt(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam)));
  // Returns without setting `selecting`, so moving the mouse after a double click does not change
  // the selected word.
  if (wParam == kDoubleClickMark) {
    SelectWordAt(at);
    return;
  }
  // Shift keeps the anchor and extends the selection to the click; a plain click starts a new one,
  // which the following mouse moves extend.
  CaretMoved(KeyDown(VK_SHIFT), at);
  selecting = true;
}

// False when there is nothing to scroll, so that the event counts as not handled.
bool DuiEditBox::ScrollByWheel(int delta) {
  if (!multiLine || !verticalBar.Created() || verticalBar.maximum <= 0) return false;
  // Stays 3 if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int notches = delta / WHEEL_DELTA;
  // Turning the wheel away from the user gives a positive delta and scrolls up: 120 with 3 lines
  // of 18 pixels takes 54 off. `UpdateScrollBars` then clamps the result.
  scrollY -= float(notches) * float(lines) * model.LineHeight();
  UpdateScrollBars();
  PlaceSystemCaret();
  Paint();
  return true;
}

// Draws in layers: background, border, text, selection, caret. The scope ends the painting bracket
// on every return.
void DuiEditBox::Paint() {
  if (!Created()) return;
  PaintScope paint(*this, true);
  if (!paint) return;
  Gdiplus::Graphics& g = paint.Graphics();
  const float W = rect.Width, H = rect.Height;
  Gdiplus::SolidBrush fill(GdiColor(background));
  g.FillRectangle(&fill, Gdiplus::RectF(0, 0, W, H));
  DrawBorder(g, W, H, border);

  // From host client pixels to the bitmap, whose origin is the control's own corner.
  const Gdiplus::RectF area(textArea.X - rect.X, textArea.Y - rect.Y, textArea.Width, textArea.Height);
  const Gdiplus::PointF origin(area.X - scrollX, area.Y - scrollY);
  const float lh = model.LineHeight();
  const float bottom = area.Y + area.Height;
  g.SetClip(area);
  Gdiplus::SolidBrush text(GdiColor(textColour));
  model.Draw(g, text, origin, firstVisibleLine, bottom);

  if (HasSelection()) {
    // The anchor lies after the caret when the user selected backwards, so the two are put in
    // order first.
    const TextPosition from = std::min(anchor, caret), to = std::max(anchor, caret);
    Gdiplus::SolidBrush white(Gdiplus::Color(254, 255, 255, 255));
    Gdiplus::SolidBrush selectionFill(GdiColor(kSelectionColour));
    for (int line = std::max(from.line, firstVisibleLine); line <= to.line && line <= model.LineCount(); ++line) {
      const float y = origin.Y + float(line - 1) * lh;
      if (y > bottom) break;
      const int a = line == from.line ? from.column : 0;
      const int b = line == to.line ? to.column : model.LineLength(line);
      const float x0 = origin.X + model.ColumnX({line, a}), x1 = origin.X + model.ColumnX({line, b});
      if (x1 <= x0) continue;
      const Gdiplus::RectF selected(std::floor(x0), y, std::ceil(x1) - std::floor(x0), lh);
      g.FillRectangle(&selectionFill, selected);
      OutlineRect(g, selected, kSelectionColour);
      // The line is drawn again in white, clipped to its selected part, because the fill has just
      // covered the normal text there.
      Gdiplus::RectF clip;
      Gdiplus::RectF::Intersect(clip, selected, area);
      g.SetClip(clip);
      model.Draw(g, white, origin, line, y);  // just this line
      g.SetClip(area);
    }
  }
  g.ResetClip();
  if (host && host->rememberedControl == this) OutlineRect(g, area, ToArgb(0, 120), Gdiplus::DashStyleDash);

  if (caretOn && HasFocus()) {
    const Gdiplus::RectF c = CaretRect();
    const Gdiplus::RectF local(c.X - rect.X, c.Y - rect.Y, c.Width, c.Height);
    // The clip is already reset, so the caret is tested by hand and left out when scrolled from
    // view. The half pixel allows for fractional line positions.
    if (local.X >= area.X && local.X <= area.X + area.Width && local.Y >= area.Y - 0.5f &&
        local.Y + local.Height <= bottom + 0.5f) {
      Gdiplus::SolidBrush caretBrush(GdiColor(ToArgb(0, 230)));
      g.FillRectangle(&caretBrush, local);
    }
  }
}

std::string DuiEditBox::Text(std::optional<std::string> text) {
  if (text) TextWide(ToWide(*text));
  return ToAnsi(model.Text());
}

// Setting the text drops the selection and scrolls back to the start. It does not call `Changed`,
// so `onChanged` does not fire for text set by the program.
std::wstring DuiEditBox::TextWide(std::optional<std::wstring> text) {
  if (text) {
    model.SetText(*text);
    anchor = caret = {1, 0};
    scrollX = scrollY = 0;
    LayoutText();
    UpdateScrollBars();
    PlaceSystemCaret();
    Paint();
  }
  return model.Text();
}

// `Paint` does nothing before creation, and `Create` then sets the colour anew from its arguments.
Argb DuiEditBox::TextColour(std::optional<Argb> value) {
  if (value) {
    textColour = *value;
    Paint();
  }
  return textColour;
}

Argb DuiEditBox::BackgroundColour(std::optional<Argb> value) {
  if (value) {
    background = *value;
    Paint();
  }
  return background;
}

int DuiEditBox::InputMode(std::optional<int> value) {
  if (value) {
    inputMode = *value;
    // Switching to or from password mode changes which characters are measured, so the old column
    // positions no longer hold.
    LayoutText();
  }
  return inputMode;
}

}  // namespace vb
