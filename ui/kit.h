// Kit start-up and the drawing resources every part of the UI kit shares.
//
// The kit draws every window of the program itself with GDI+. KitStartup()
// runs once on the GUI thread before the first host window is attached: it
// starts GDI+, reads the Windows version, picks the default font and cursor,
// loads the title-bar button strip, registers the kit's window class
// and fills the text fields' context menu (EditMenu).
// Everything it creates lives until the process ends and is reached through
// Kit(). The small helpers below (colour packing, fonts, rectangles, host
// lookup, the scratch surface) are used by the host window (ui/host), the
// controls (ui/controls) and the dialogs (ui/dialogs).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/gdiplus.h"
#include "ui/surface.h"

namespace vb {

class DuiControl;
class DuiHostWindow;

// A colour: 24-bit RGB in the COLORREF layout 0x00BBGGRR.
using Colour = uint32_t;
// A GDI+ colour value: 0xAARRGGBB.
using Argb = uint32_t;

// The kit's window class, used by the windows the kit creates itself.
inline constexpr wchar_t kKitWindowClass[] = L"Ex_DirectUI";
// Window property holding the host attached to a window.
inline constexpr wchar_t kHostProperty[] = L"Ex_Wnd_Control";

// Process-wide kit state, made by KitStartup() and never released.
struct KitState {
  bool started = false;
  ULONG_PTR gdiplusToken = 0;                              // GDI+ stays up until exit
  int OsMajorVersion = 0;                                  // 6 enables the DWM blur
  std::unique_ptr<Gdiplus::Font> DefaultFont;              // owned; 12 px regular; never deleted by a control
  HCURSOR DefaultCursor = nullptr;                         // shared system arrow
  std::unique_ptr<Gdiplus::Bitmap> SystemButtonSprite;     // owned; 729 x 20 ARGB strip
  HICON KitClassIcon = nullptr;                            // shared icon resource 129
  DibSurface ScratchSurface;                               // shared by all hosts; grows, never shrinks
};

// The kit state; empty fields until KitStartup() ran.
KitState& Kit();

// Starts the kit (once per process; later calls do nothing).
void KitStartup();

// The entries of the text fields' shared context menu. KitStartup fills
// EditMenu (ui/controls/popup_menu.h) from this table; each entry sends its
// command (the character code of X, C, V, A) to the owner window. A null
// text is a separator.
struct EditMenuEntry {
  const char* text;  // UTF-8 caption with its "&" accelerator
  int command;
};
inline constexpr EditMenuEntry kEditMenuEntries[] = {
    {"剪切(&T)", 88}, {"复制(&C)", 67}, {"粘贴(&P)", 86}, {nullptr, 0}, {"全部选择(&A)", 65}};

// Packs a colour and an alpha into an ARGB value. An alpha of 255, or none,
// becomes 254: the kit never makes a fully opaque value this way. Only the
// low three bytes of the colour are read.
Argb ToArgb(Colour colour, std::optional<int> alpha = {});
// The reverse of ToArgb: drops the alpha and swaps red and blue.
Colour FromArgb(Argb argb);
inline Gdiplus::Color GdiColor(Argb argb) { return Gdiplus::Color(Gdiplus::ARGB(argb)); }

// The family name of a font, as UTF-8.
std::string FontFace(const Gdiplus::Font* font);
// A font of the named family, em size and style bits (1 bold, 2 italic,
// 4 underline, 8 strikeout) in pixel units; an unknown family falls back to
// the family of the default font. The caller owns the font.
std::unique_ptr<Gdiplus::Font> MakeFont(std::string_view face, float sizeInPixels, int style);

// What a control's font property setter changes; the parts left unset keep
// those of the control's current font.
struct FontChange {
  std::optional<std::string> face;
  std::optional<float> size;  // pixels
  std::optional<int> style;   // FontStyle bits
};
// A new font like `base` with `change` applied (a null base counts as a
// 12-pixel regular font of no named family). The caller owns the font.
std::unique_ptr<Gdiplus::Font> ChangedFont(const Gdiplus::Font* base, const FontChange& change);

// A control's font: one of its own when it was given one, else the kit's
// default font. Every control with a font property keeps one of these.
class OwnOrDefaultFont {
 public:
  OwnOrDefaultFont& operator=(std::unique_ptr<Gdiplus::Font> font) {
    own_ = std::move(font);
    return *this;
  }
  void reset() { own_.reset(); }
  // True when the control has a font of its own.
  explicit operator bool() const { return own_ != nullptr; }
  // The font to draw with: the own one, else the default (null before
  // kit start-up).
  const Gdiplus::Font* Get() const { return own_ ? own_.get() : Kit().DefaultFont.get(); }

 private:
  std::unique_ptr<Gdiplus::Font> own_;  // owned; null: the kit's default font
};
// A kit rectangle from four integers.
inline Gdiplus::RectF MakeRect(int x, int y, int width, int height) {
  return Gdiplus::RectF(float(x), float(y), float(width), float(height));
}

// The host attached to a window, or null.
DuiHostWindow* HostOf(HWND window);
// The first top-level control of the window's host with the type code,
// searching behind `after` when it is given; null at the end of the list.
DuiControl* FindControl(HWND window, DuiControl* after, int type);

// Makes the scratch surface at least width x height.
void EnsureScratchSurface(int width, int height);

// Bytes of an RCDATA resource of the program file (empty when missing).
std::string_view ResourceBytes(int id);

}  // namespace vb
