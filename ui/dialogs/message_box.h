// DuiMessageBox: the kit's modal, skinned message box.
//
// A box is a kit popup window (ui/host/popup.h) with a DuiHostWindow
// (ui/host/host_window.h): an optional round icon, the text in a DuiLabel,
// one to three buttons of the usual Windows sets (DuiGlowButton or
// DuiButton) and a result code telling which button closed it. The box
// sizes itself to its text, centres itself on the work area or over its
// owner, takes its skin from the caller, from the owner's host or from a
// built-in default, and runs the kit's modal loop until it is closed: input
// to other windows is dropped meanwhile, their paints, timers and posted
// messages keep running. Everything the box makes is freed before the call
// returns. Enter and Space press the focused button (the default one at
// first), Escape closes the box, and the letter of a caption's "&"
// ("是(&Y)", "否(&N)") presses its button with or without Alt.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gdiplus.h"
#include "ui/kit.h"

namespace vb {

// Result codes: which button closed the box. Anything else closing it
// (Escape, the close button, a quit message) leaves kResultCancel.
enum MessageBoxResult : int {
  kResultOk = 0,
  kResultCancel = 1,
  kResultAbort = 2,
  kResultRetry = 3,
  kResultIgnore = 4,
  kResultYes = 5,
  kResultNo = 6,
};

// Icon values (they double as the system sound to play).
enum MessageBoxIcon : int {
  kIconNone = 0,
  kIconError = 16,
  kIconQuestion = 32,
  kIconWarning = 48,
  kIconInformation = 64,
  kIconCheck = 128,
};

// Called once the box is laid out, before it is shown: (box, width, height).
using MessageBoxCreated = std::function<void(HWND, int, int)>;

// The optional arguments of DuiMessageBox; missing ones take the defaults.
struct MessageBoxArgs {
  std::optional<int> kind;                  // button set 0..5 (default 0); other values: no buttons
  std::optional<std::string> title;         // default "提示："
  std::optional<int> icon;                  // MessageBoxIcon, default 0
  MessageBoxCreated afterCreation;          // none by default
  std::optional<bool> beep;                 // default true (only with an icon)
  std::optional<bool> centreOnOwner;        // default false: centred on the work area
  std::optional<int> flags;                 // host title-bar flags, default 6 (title and close)
  std::optional<std::vector<std::string>> buttonTexts;  // UTF-8, rightmost first
  std::optional<int> defaultButton;         // 1-based from the right, default 1
  std::optional<bool> explicitSkin;         // default false: the owner's skin or the built-in one
  std::optional<std::string> skinPicture;   // image bytes (explicit skin)
  std::optional<int> skinColour;            // COLORREF, -1 keeps the picture's colour
  std::optional<int> windowAlpha;           // -1 (or missing): opaque, not layered
  std::optional<int> pictureLayout;         // default 0
  std::optional<int> frameStyle;            // default 0
  std::optional<int> softEdges;             // default 1
  std::optional<bool> blur;                 // default: on for a layered box on Windows 6 and later
  std::optional<RECT> nineGridMargins;      // default zeros
  std::optional<int> openAnimation;         // ShowAnimated kind, default 0 (none)
  std::optional<int> closeAnimation;        // SetCloseAnimation kind, set only when given
  std::optional<bool> messageBoxButtons;    // true: glow buttons 70 x 26; default false: plain 70 x 24
};

// One button of a button set.
struct MessageBoxButton {
  const char* text;  // UTF-8
  int code;          // MessageBoxResult
};
// The buttons of a kind, rightmost first; empty for a kind outside 0..5.
std::vector<MessageBoxButton> MessageBoxButtons(int kind);

// Shows the box and returns the result code once it has closed; 1 when the
// window cannot be created. `text` is UTF-8; its line breaks start lines.
int DuiMessageBox(HWND owner, const std::string& text, const MessageBoxArgs& args = {});

// The argument set of every message of the program: information icon
// (a caller sets the warning icon for failures), centred over its owner,
// explicit skin NoticeSkin() with colour 2 at alpha 230, rounded frame
// style 2, grow-from-centre open animation, shrinking close animation and
// message-box buttons. On the light face of that skin the title is dark,
// without the halo of title bars on dark skins.
//
// NoticeStyle() is the one argument set the program shows its completion
// and warning messages with; NoticeSkin() is its skin picture.
MessageBoxArgs NoticeStyle();
// The skin picture of the program's notices (PNG bytes, 433 x 209).
std::string_view NoticeSkin();

// Window property holding the box's icon value.
inline constexpr wchar_t kMessageBoxIconProperty[] = L"Ex_DirectUI_MsgBox";

}  // namespace vb
