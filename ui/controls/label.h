// DuiLabel: the kit's static text (type code 3, not focusable).
//
// It draws one text, optionally on a linear gradient and inside a border,
// with an optional halo or outline (the caption drawing of button.h),
// automatic black-or-white contrast, alignment, trimming and word wrap. The
// title text of every host window is a label. A text change can run a
// cross-fade or slide transition (control.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/controls/control.h"

namespace vb {

struct LabelCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::string text;                           // UTF-8
  std::optional<Argb> textColour;             // default ToArgb(black, 210)
  std::optional<int> gradientMode;            // -1 none, 0..3 GDI+ linear modes; default 0
  std::optional<Argb> gradientColour1, gradientColour2;  // 0 transparent
  std::optional<int> wordWrap;
  std::optional<int> autoContrast;
  std::optional<std::string> fontFace;        // any font argument makes an own font
  std::optional<float> fontSize;              // pixels, default 12
  std::optional<int> fontStyle;
  std::optional<int> alignment;               // 0 near, 1 centre, 2 far
  std::optional<int> trimming;                // GDI+ StringTrimming (3 ellipsis)
  std::optional<int> textEffect;              // 3 halo, 4 outline
  std::optional<Argb> effectColour;           // 0 automatic
  std::optional<Argb> border;                 // 0..4 styles, else an ARGB colour
  std::optional<int> visible;
};

// How a text change is shown; without a kind the text just changes.
struct TextChange {
  std::optional<int> transitionKind;  // TransitionKindCode
  std::optional<int> frames;          // default 5
  std::optional<int> interval;        // ms, default 60
};

class DuiLabel : public DuiControl {
 public:
  DuiLabel() = default;
  ~DuiLabel() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  void Measure();
  ControlHandle Create(ControlParent parent, const LabelCreateArgs& args);
  std::string Text(std::optional<std::string> text = {}, const TextChange& change = {});
  std::wstring TextWide(std::optional<std::wstring> text = {}, const TextChange& change = {});
  Argb TextColour(std::optional<Argb> value = {});
  Argb EffectColour(std::optional<Argb> value = {});
  Argb GradientColour1(std::optional<Argb> value = {});
  Argb GradientColour2(std::optional<Argb> value = {});
  int GradientMode(std::optional<int> value = {});
  std::string FontFace(std::optional<std::string> face = {});
  int FontStyle(std::optional<int> style = {});
  float FontSize(std::optional<float> size = {});
  int Trimming(std::optional<int> value = {});
  int FormatFlags(std::optional<int> value = {});
  const Gdiplus::Font* Font() const { return ownFont.Get(); }
  void Font(std::unique_ptr<Gdiplus::Font> font);
  const Gdiplus::StringFormat* StringFormat() const { return format.get(); }
  void StringFormat(std::unique_ptr<Gdiplus::StringFormat> value);
  int Alignment(std::optional<int> value = {});
  int WordWrap(std::optional<int> value = {});
  int VerticalAlignment(std::optional<int> value = {});
  int TextEffect(std::optional<int> value = {});
  Argb Border(std::optional<Argb> value = {});
  int AutoContrast(std::optional<int> value = {});
  void ReleaseFont();
  void Paint();
  // Class hooks.
  virtual void AdjustTextRect(Gdiplus::RectF& rect) {}
  virtual LRESULT PreEvent(int code, WPARAM wParam, LPARAM lParam) { return -1; }
  virtual void AfterCreate() {}

  OwnOrDefaultFont ownFont;  // owned when the control has its own
  std::wstring text;
  std::wstring wrapped;  // a wrapping label's text with its line breaks (WrappedText)
  Argb textColour = 0;
  int gradientMode = 0;
  Argb gradientColour1 = 0, gradientColour2 = 0;
  int wordWrap = 0;
  int verticalAlignment = 1;  // 0 top, 1 middle, 2 bottom
  int textEffect = 0;
  Argb border = 0;
  int autoContrast = 0;
  Argb effectColour = 0;
  std::unique_ptr<Gdiplus::StringFormat> format;  // owned
  int measuredWidth = 0, measuredHeight = 0;      // whole pixels
  bool pendingTransition = false;
  int pendingInterval = 60;  // ms
  int pendingFrames = 5;

 private:
  void ApplyWrapFlags();
  float LineHeight() const;
};

}  // namespace vb
