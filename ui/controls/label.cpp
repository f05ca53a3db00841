#include "ui/controls/label.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/controls/button.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

constexpr int kWrapFlags = Gdiplus::StringFormatFlagsNoFontFallback | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                           Gdiplus::StringFormatFlagsNoClip | Gdiplus::StringFormatFlagsLineLimit;

}  // namespace

// Subclass overrides are already gone when this runs, so a subclass that needs its hooks during
// Destroy must call it from its own destructor.
DuiLabel::~DuiLabel() { Destroy(); }

ControlHandle DuiLabel::Create(ControlParent parent, const LabelCreateArgs& a) {
  // A second call changes nothing and ignores its arguments. The fields below are filled before
  // DuiControl::Create, so they are ready when kEventCreated makes OnEvent measure the text.
  if (Created()) return handle;
  text = ToWide(a.text);
  textColour = a.textColour.value_or(ToArgb(0, 210));
  gradientMode = a.gradientMode.value_or(0);
  gradientColour1 = a.gradientColour1.value_or(0);
  gradientColour2 = a.gradientColour2.value_or(0);
  wordWrap = a.wordWrap.value_or(0);
  autoContrast = a.autoContrast.value_or(0);
  if (a.fontFace || a.fontSize || a.fontStyle) {
    ownFont = ChangedFont(Kit().DefaultFont.get(), {.face = a.fontFace, .size = a.fontSize, .style = a.fontStyle});
  }
  textEffect = a.textEffect.value_or(0);
  effectColour = a.effectColour.value_or(0);
  border = a.border.value_or(0);
  format = MakeStringFormat({.flags = Gdiplus::StringFormatFlagsNoWrap, .alignment = a.alignment.value_or(0),
                             .trimming = a.trimming.value_or(0), .hotkeyPrefix = Gdiplus::HotkeyPrefixNone});
  ApplyWrapFlags();
  verticalAlignment = 1;
  pendingTransition = false;
  const ControlHandle result =
      DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeLabel,
                                  .visible = a.visible.value_or(1), .focusable = 0});
  if (!result) {
    ownFont.reset();
    format.reset();
  }
  return result;
}

void DuiLabel::ApplyWrapFlags() {
  // SetFormatFlags replaces the whole set, so flags given through FormatFlags are lost here.
  if (format) format->SetFormatFlags(wordWrap ? kWrapFlags : Gdiplus::StringFormatFlagsNoWrap);
}

float DuiLabel::LineHeight() const {
  const Gdiplus::Font* f = Font();
  if (!f) return 0;
  return graphics ? f->GetHeight(graphics) : f->GetHeight(96.0f);
}

LRESULT DuiLabel::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT first = PreEvent(code, wParam, lParam);
  // Any result but -1 ends the handling: a PreEvent that returns 0 for kEventCreated also skips
  // Measure and AfterCreate.
  if (first != -1) return first;
  switch (code) {
    case kEventCreated:
      Measure();
      AfterCreate();
      break;
    case kEventDestroyed:
      text.clear();
      effectColour = 0;
      ReleaseFont();
      format.reset();
      break;
    case kEventPaint: Paint(); break;
    case kEventFocusGained:
    case kEventFocusLost:
      if (focusable) Paint();
      break;
    case kEventResized: Measure(); break;
    case kEventSkinRepainted:
      if (autoContrast) Paint();
      break;
    case kEventTransitionFinished:
      pendingTransition = false;
      pendingInterval = pendingFrames = 0;
      transitionFrames = transitionInterval = 0;
      break;
    default: break;
  }
  return -1;
}

void DuiLabel::Measure() {
  measuredWidth = measuredHeight = 0;
  wrapped.clear();
  const Gdiplus::Font* f = Font();
  if (!graphics || !f || text.empty()) return;
  Gdiplus::RectF box;
  if (wordWrap) {
    // The label breaks its lines itself, so no closing mark starts a line.
    wrapped = WrappedText(*graphics, text, f, format.get(), rect.Width - 4);
    graphics->MeasureString(wrapped.c_str(), int(wrapped.size()), f, Gdiplus::PointF(0, 0), format.get(), &box);
  } else {
    // The layout height is the line height rounded up: some GDI+ versions
    // fit no line at all into a box a fraction of a pixel lower than it.
    graphics->MeasureString(text.c_str(), int(text.size()), f,
                            Gdiplus::RectF(0, 0, rect.Width, std::ceil(LineHeight())), format.get(), &box);
    if (box.Height < 1) {
      graphics->MeasureString(text.c_str(), int(text.size()), f, Gdiplus::PointF(0, 0), format.get(), &box);
      box.Width = std::min(box.Width, rect.Width);
    }
  }
  measuredWidth = int(std::lround(box.Width));
  measuredHeight = int(std::lround(box.Height));
}

std::string DuiLabel::Text(std::optional<std::string> value, const TextChange& change) {
  if (value) TextWide(ToWide(*value), change);
  return ToAnsi(text);
}

std::wstring DuiLabel::TextWide(std::optional<std::wstring> value, const TextChange& change) {
  if (!value) return text;
  // With a transition kind even an unchanged text is repainted; without one, a transition still
  // pending is dropped and an equal text returns before any measuring or painting.
  if (change.transitionKind) {
    pendingTransition = true;
    transitionKind = *change.transitionKind;
    pendingFrames = change.frames.value_or(5);
    pendingInterval = change.interval.value_or(60);
  } else {
    pendingTransition = false;
    if (*value == text) return text;
  }
  text = std::move(*value);
  Measure();
  Paint();
  return text;
}

// As in the setters down to AutoContrast, a call without a value only reads. A new value needs no
// Measure, since it does not alter the text's size, and before creation it is just stored, as
// Paint returns at once.
Argb DuiLabel::TextColour(std::optional<Argb> v) {
  if (v) textColour = *v, Paint();
  return textColour;
}
Argb DuiLabel::EffectColour(std::optional<Argb> v) {
  if (v) effectColour = *v, Paint();
  return effectColour;
}
Argb DuiLabel::GradientColour1(std::optional<Argb> v) {
  if (v) gradientColour1 = *v, Paint();
  return gradientColour1;
}
Argb DuiLabel::GradientColour2(std::optional<Argb> v) {
  if (v) gradientColour2 = *v, Paint();
  return gradientColour2;
}
int DuiLabel::GradientMode(std::optional<int> v) {
  if (v) gradientMode = *v, Paint();
  return gradientMode;
}
int DuiLabel::VerticalAlignment(std::optional<int> v) {
  if (v) verticalAlignment = *v, Paint();
  return verticalAlignment;
}
int DuiLabel::TextEffect(std::optional<int> v) {
  if (v) textEffect = *v, Paint();
  return textEffect;
}
Argb DuiLabel::Border(std::optional<Argb> v) {
  if (v) border = *v, Paint();
  return border;
}
int DuiLabel::AutoContrast(std::optional<int> v) {
  if (v) autoContrast = *v, Paint();
  return autoContrast;
}

void DuiLabel::Font(std::unique_ptr<Gdiplus::Font> font) {
  ownFont = std::move(font);
  Measure();
  Paint();
}

std::string DuiLabel::FontFace(std::optional<std::string> face) {
  // The new font is built from the current one before Font() replaces and frees that one. Below,
  // vb:: is needed because FontFace alone names this member.
  if (face) Font(ChangedFont(Font(), {.face = std::move(face)}));
  return vb::FontFace(Font());
}

int DuiLabel::FontStyle(std::optional<int> style) {
  if (style) Font(ChangedFont(Font(), {.style = style}));
  return Font() ? Font()->GetStyle() : 0;
}

float DuiLabel::FontSize(std::optional<float> size) {
  if (size) Font(ChangedFont(Font(), {.size = size}));
  return Font() ? Font()->GetSize() : 0;
}

int DuiLabel::Trimming(std::optional<int> v) {
  // Without a format the result is 0, which is also a valid setting; FormatFlags and Alignment do
  // the same.
  if (!format) return 0;
  if (v) format->SetTrimming(Gdiplus::StringTrimming(*v)), Paint();
  return int(format->GetTrimming());
}

int DuiLabel::FormatFlags(std::optional<int> v) {
  if (!format) return 0;
  // This overwrites the wrap flags too but leaves wordWrap alone, and Paint still chooses its
  // layout by wordWrap.
  if (v) format->SetFormatFlags(*v), Paint();
  return int(format->GetFormatFlags());
}

void DuiLabel::StringFormat(std::unique_ptr<Gdiplus::StringFormat> value) {
  format = std::move(value);
  Measure();
  Paint();
}

int DuiLabel::Alignment(std::optional<int> v) {
  if (!format) return 0;
  if (v) format->SetAlignment(Gdiplus::StringAlignment(*v)), Paint();
  return int(format->GetAlignment());
}

int DuiLabel::WordWrap(std::optional<int> v) {
  if (v) {
    wordWrap = *v;
    // The flags must be set before Measure, which lays the text out with this format.
    ApplyWrapFlags();
    Measure();
    Paint();
  }
  return wordWrap;
}

void DuiLabel::ReleaseFont() { ownFont.reset(); }

void DuiLabel::Paint() {
  if (!Created()) return;
  if (pendingTransition) {
    transitionFrames = pendingFrames;
    transitionInterval = pendingInterval;
  }
  PaintScope paint(*this, true);
  if (!paint) return;
  Gdiplus::Graphics& g = paint.Graphics();
  const float W = rect.Width, H = rect.Height;
  if (border != 0) DrawBorder(g, W, H, border);
  if (gradientMode != -1 && (gradientColour1 || gradientColour2) && W > 1 && H > 1) {
    const Gdiplus::RectF area(0, 0, W - 1, H - 1);
    Gdiplus::LinearGradientBrush brush(area, GdiColor(gradientColour1), GdiColor(gradientColour2),
                                       Gdiplus::LinearGradientMode(gradientMode));
    g.FillRectangle(&brush, area);
  }
  const Gdiplus::Font* f = Font();
  if (!text.empty() && f) {
    const Gdiplus::RectF t(2, 2, W - 4, H - 4);
    g.SetClip(t);
    Argb colour = textColour;
    if (autoContrast) colour = (textColour & 0xFF000000u) | (BackgroundIsDark(*this) ? 0xFFFFFFu : 0u);
    Gdiplus::RectF textRect;
    if (wordWrap) {
      textRect = Gdiplus::RectF(t.X, t.Y, t.Width, t.Height + LineHeight() + 3);
    } else {
      float y = t.Y;
      if (verticalAlignment == 0) y = t.Y + 2;
      else if (verticalAlignment == 1) y = t.Y + (t.Height - float(measuredHeight)) / 2;
      else y = t.Y + t.Height - float(measuredHeight) - 2;
      textRect = Gdiplus::RectF(t.X, y, t.Width, float(measuredHeight));
    }
    AdjustTextRect(textRect);
    DrawCaption(g, textRect, wordWrap && !wrapped.empty() ? wrapped : text, f, colour, format.get(), textEffect,
                effectColour);
    g.ResetClip();
  }
  if (host && host->rememberedControl == this) DrawBorder(g, W, H, 4);
}

}  // namespace vb
