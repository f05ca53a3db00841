// DuiButton: the kit's push button (type code 2).
//
// It draws a light, slightly translucent face tinted with the host's skin
// colour, a caption with an optional picture, and reacts to hover, press
// and focus with short cross-fades (ui/controls/control.h runs them). Clicks
// reach the program as event 10244 through SetEventHandler, or through the
// host's clicked callback. DuiGlowButton (glow_button.h) derives from it
// and replaces the background and the focus look through the class hooks
// DrawBackground, DrawContent and PreEvent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/controls/control.h"

namespace vb {

// Drawn states of a button.
enum ButtonState : int {
  kStateNormal = 0,
  kStateHot = 1,
  kStatePressed = 2,
  kStateFocused = 3,
  kStateDisabledLook = -1,
};

struct ButtonCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::string caption;                        // UTF-8, "&" marks the accelerator
  std::optional<Argb> textColour;             // default ToArgb(black, 210)
  std::optional<std::string> fontFace;        // any font argument makes an own font
  std::optional<float> fontSize;              // pixels, default 12
  std::optional<int> fontStyle;               // FontStyle bits
  std::optional<int> textEffect;              // 3 halo, 4 outline
  std::optional<Argb> effectColour;           // 0 automatic
  std::optional<int> rounded;                 // default: the host's frame style
  std::optional<int> visible;
};

// Lays out picture (p x q) and caption (w x h) in a box by picture position
// 0 to 6, moved by the offsets; `gap` separates them.
void LayoutButtonContent(int position, Gdiplus::SizeF picture, Gdiplus::SizeF caption, const Gdiplus::RectF& box,
                         float offsetX, float offsetY, float gap, Gdiplus::RectF& pictureRect,
                         Gdiplus::RectF& captionRect);

// True when the background under the control is dark: most of nine samples
// of the host's skin picture, or the skin colour when there is none.
bool BackgroundIsDark(const DuiControl& control);

// The character behind the first "&" of a caption, 0 when there is none.
int AcceleratorOf(std::wstring_view caption);

class DuiButton : public DuiControl {
 public:
  DuiButton() = default;
  ~DuiButton() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  ControlHandle Create(ControlParent parent, const ButtonCreateArgs& args);
  std::string Caption(std::optional<std::string> text = {});
  std::wstring CaptionWide(std::optional<std::wstring> text = {});
  Argb TextColour(std::optional<Argb> value = {});
  int TextEffect(std::optional<int> value = {});
  std::string FontFace(std::optional<std::string> face = {});
  int FontStyle(std::optional<int> style = {});
  float FontSize(std::optional<float> size = {});
  const Gdiplus::Font* Font() const { return ownFont.Get(); }
  void Font(std::unique_ptr<Gdiplus::Font> font);
  const Gdiplus::StringFormat* StringFormat() const { return format.get(); }
  void StringFormat(std::unique_ptr<Gdiplus::StringFormat> value);
  Argb EffectColour(std::optional<Argb> value = {});
  int Rounded(std::optional<int> value = {});
  int AutoContrast(std::optional<int> value = {});
  std::string Picture(std::optional<std::string> bytes = {});
  int PicturePosition(std::optional<int> value = {});
  float OffsetX(std::optional<float> value = {});
  float OffsetY(std::optional<float> value = {});
  float Gap(std::optional<float> value = {});
  void ReleaseFont();
  void Paint(std::optional<int> state = {}, std::optional<bool> transition = {});
  // Class hooks.
  virtual int DrawBackground(PaintContext& context, int state) { return 0; }
  virtual int DrawContent(PaintContext& context, int state, Gdiplus::RectF& captionRect, Gdiplus::RectF& pictureRect) {
    return 0;
  }
  virtual LRESULT PreEvent(int code, WPARAM wParam, LPARAM lParam) { return -1; }

  int state = kStateNormal;
  std::wstring caption;                          // UTF-16 for drawing
  OwnOrDefaultFont ownFont;  // owned when the control has its own
  int textEffect = 0;
  Argb textColour = 0;
  int rounded = 0;
  std::unique_ptr<Gdiplus::StringFormat> format;  // owned
  Argb effectColour = 0;
  int autoContrast = 0;
  std::string picture;                            // image bytes
  std::unique_ptr<Gdiplus::Bitmap> decodedPicture;  // owned, decoded once per picture
  int picturePosition = 0;
  float offsetX = 0, offsetY = 0;
  float gap = 0;

 private:
  void RegisterAccelerator();
};

}  // namespace vb
