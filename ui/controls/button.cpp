/*
 * Draws a push button and keeps its state, caption, font and picture between paints. Window events
 * enter through OnEvent, which picks a state and calls Paint; property methods store a given value
 * and repaint, so both routes end in the same drawing code. Paint takes its colours from a table
 * per state and the places of picture and caption from LayoutButtonContent. It does nothing before
 * the control is created, so values may be set earlier, though Create overwrites some of them.
 */
#include "ui/controls/button.h"

#include <cmath>

#include "base/text.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// One (colour, alpha) entry of the state colour table.
struct Entry {
  Colour colour;  // 0x00BBGGRR; kSkin takes the host's skin colour
  int alpha;
};
// A marker, not a colour: real entries have a zero top byte, so none can equal it. Paint swaps it
// for the skin colour and keeps the entry's own alpha.
constexpr Colour kSkin = 0xFFFFFFFFu;

// Per state: face, gradient top, gradient bottom, outer outline, inner
// outline, bottom line.
constexpr Entry kNormal[6] = {{0xECECEC, 204}, {kSkin, 0}, {kSkin, 102}, {0, 80}, {0xFFFFFF, 51}, {0, 25}};
constexpr Entry kHot[6] = {{0xECECEC, 204}, {kSkin, 21}, {kSkin, 153}, {0, 70}, {0xFFFFFF, 51}, {0, 30}};
// The hot gradient upside down (153 at the top, 21 at the bottom instead of 21 and 153), which
// makes the face look pushed in.
constexpr Entry kPressed[6] = {{0xECECEC, 204}, {kSkin, 153}, {kSkin, 21}, {0, 70}, {0xFFFFFF, 51}, {0, 10}};
constexpr Entry kFocused[6] = {{0xECECEC, 204}, {kSkin, 51}, {kSkin, 153}, {0, 80}, {0xFFFFFF, 61}, {0, 25}};
constexpr Entry kDisabled[6] = {{0xFFFFFF, 51}, {kSkin, 51}, {kSkin, 51}, {0, 35}, {0xFFFFFF, 30}, {0, 0}};

// A state without a table of its own gets the normal colours.
const Entry* ColoursFor(int state) {
  switch (state) {
    case kStateHot: return kHot;
    case kStatePressed: return kPressed;
    case kStateFocused: return kFocused;
    case kStateDisabledLook: return kDisabled;
    default: return kNormal;
  }
}

}  // namespace

// Positions 1, 2 and the default centre picture and caption as one group; 4, 5 and 6 start at the
// left or top edge; 3 centres both on top of each other. Default example: box 100 wide, picture
// 16, caption 40, gap 4 make a group of 60, so the picture starts at 20 and the caption at 20 + 16
// + 4 = 40. Content wider than the box gets a negative start and sticks out equally on both sides.
void LayoutButtonContent(int position, Gdiplus::SizeF pic, Gdiplus::SizeF cap, const Gdiplus::RectF& box,
                         float ox, float oy, float gap, Gdiplus::RectF& picRect, Gdiplus::RectF& capRect) {
  const float p = pic.Width, q = pic.Height, w = cap.Width, h = cap.Height;
  // Without a picture the gap must vanish, or a lone caption would sit half a gap off centre.
  const float g = (p == 0 && q == 0) ? 0 : gap;
  const float X = box.X, Y = box.Y, BW = box.Width, BH = box.Height;
  float px = 0, py = 0, cx = 0, cy = 0;
  switch (position) {
    case 1: {
      const float gx = X + (BW - (p + g + w)) / 2;
      cx = gx, cy = Y + (BH - h) / 2;
      px = gx + w + g, py = Y + (BH - q) / 2;
      break;
    }
    case 2: {
      const float gy = Y + (BH - (q + g + h)) / 2;
      px = X + (BW - p) / 2, py = gy;
      cx = X + (BW - w) / 2, cy = gy + q + g;
      break;
    }
    case 3:
      px = X + (BW - p) / 2, py = Y + (BH - q) / 2;
      cx = X + (BW - w) / 2, cy = Y + (BH - h) / 2;
      break;
    case 4:
      px = X, py = Y + (BH - q) / 2;
      cx = X + p + g, cy = Y + (BH - h) / 2;
      break;
    case 5:
      cx = X, cy = Y + (BH - h) / 2;
      px = X + w + g, py = Y + (BH - q) / 2;
      break;
    case 6:
      px = X + (BW - p) / 2, py = Y;
      cx = X + (BW - w) / 2, cy = Y + q + g;
      break;
    default: {
      const float gx = X + (BW - (p + g + w)) / 2;
      px = gx, py = Y + (BH - q) / 2;
      cx = gx + p + g, cy = Y + (BH - h) / 2;
      break;
    }
  }
  // The offsets move picture and caption together, after the layout is settled.
  picRect = Gdiplus::RectF(px + ox, py + oy, p, q);
  capRect = Gdiplus::RectF(cx + ox, cy + oy, w, h);
}

// Decides by majority over a 3 x 3 grid of skin picture pixels under the control: five dark points
// of nine make it dark. A point that GetPixel cannot read counts as light. Without a picture the
// skin colour decides, and without a host the answer is false.
bool BackgroundIsDark(const DuiControl& c) {
  if (!c.host) return false;
  Gdiplus::Bitmap* picture = c.host->SkinPicture();
  if (!picture) return IsDarkColour(c.host->skinColour);
  int dark = 0;
  for (float fy : {0.2f, 0.5f, 0.8f}) {
    for (float fx : {0.2f, 0.5f, 0.8f}) {
      Gdiplus::Color sample;
      const int x = int(c.rect.X + fx * c.rect.Width), y = int(c.rect.Y + fy * c.rect.Height);
      if (picture->GetPixel(x, y, &sample) == Gdiplus::Ok && IsDarkArgb(sample.GetValue())) ++dark;
    }
  }
  return dark > 4;
}

// The character right after the first '&', case kept: "&Open" gives 'O' (79). No '&', or one at
// the very end, gives 0.
int AcceleratorOf(std::wstring_view caption) {
  const size_t at = caption.find(L'&');
  if (at == std::wstring_view::npos || at + 1 >= caption.size()) return 0;
  return int(caption[at + 1]);
}

// Destroy runs while the button's members still exist, so a kEventDestroyed handled during it can
// still release the font and format.
DuiButton::~DuiButton() { Destroy(); }

// A second call returns the existing handle and ignores its arguments. The fields are filled
// before DuiControl::Create so that an event arriving during that call, such as kEventCreated with
// its accelerator, finds them ready.
ControlHandle DuiButton::Create(ControlParent parent, const ButtonCreateArgs& a) {
  if (Created()) return handle;
  caption = ToWide(a.caption);
  textColour = a.textColour.value_or(ToArgb(0, 210));
  if (a.fontFace || a.fontSize || a.fontStyle) {
    ownFont = ChangedFont(Kit().DefaultFont.get(), {.face = a.fontFace, .size = a.fontSize, .style = a.fontStyle});
  }
  textEffect = a.textEffect.value_or(0);
  effectColour = a.effectColour.value_or(0);
  DuiHostWindow* h = parent.window ? HostOf(parent.window) : (parent.control ? parent.control->host : nullptr);
  // Without an explicit value the corners follow the host's frame style; with no host either, 7
  // stands in. Paint asks only whether the value is zero.
  rounded = a.rounded.value_or(h ? h->frameStyle : 7);
  // Near alignment, because the caption's rectangle is already placed by the layout and centring
  // again would shift it. HotkeyPrefixShow underlines the accelerator letter instead of printing
  // the '&'.
  format = MakeStringFormat({.flags = Gdiplus::StringFormatFlagsNoWrap, .alignment = Gdiplus::StringAlignmentNear,
                             .trimming = Gdiplus::StringTrimmingNone, .hotkeyPrefix = Gdiplus::HotkeyPrefixShow});
  const ControlHandle result =
      DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeButton,
                                  .visible = a.visible.value_or(1), .focusable = 1, .transitionInterval = 60});
  if (!result) {
    ownFont.reset();
    format.reset();
  }
  return result;
}

void DuiButton::RegisterAccelerator() {
  if (Created() && IsWindow(window)) SendMessageW(window, kMsgSetAccelerator, handle, AcceleratorOf(caption));
}

// PreEvent goes first, and any result of its own but -1 ends the handling here. Events handled
// below still return -1.
LRESULT DuiButton::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT first = PreEvent(code, wParam, lParam);
  if (first != -1) return first;
  switch (code) {
    case kEventCreated: RegisterAccelerator(); break;
    case kEventDestroyed:
      format.reset();
      ReleaseFont();
      break;
    case kEventPaint: Paint(); break;
    case WM_LBUTTONDOWN:
      if (focusable) Paint(kStatePressed);
      break;
    case WM_LBUTTONUP:
      if (focusable) Paint(kStateHot);
      break;
    case kEventFocusGained: Paint(kStateFocused); break;
    case kEventFocusLost:
    case kEventMouseLeave:
      // Entering, leaving and losing focus set the frame count before painting;
      // kEventTransitionFinished puts it back to 0.
      transitionFrames = 4;
      Paint(kStateNormal);
      break;
    case kEventMouseEnter:
      transitionFrames = 4;
      Paint(kStateHot);
      break;
    case kEventSkinRepainted:
      // A control of another type that shares this handler does not repaint here.
      if (type == kTypeButton) Paint();
      break;
    case kEventTransitionFinished: transitionFrames = 0; break;
    default: break;
  }
  return -1;
}

std::string DuiButton::Caption(std::optional<std::string> text) {
  if (text) CaptionWide(ToWide(*text));
  return ToAnsi(caption);
}

// Setting the same text again neither repaints nor registers. A new text registers its accelerator
// even when it has none, sending 0.
std::wstring DuiButton::CaptionWide(std::optional<std::wstring> text) {
  if (text && *text != caption) {
    caption = std::move(*text);
    RegisterAccelerator();
    Paint();
  }
  return caption;
}

Argb DuiButton::TextColour(std::optional<Argb> value) {
  if (value) {
    textColour = *value;
    Paint();
  }
  return textColour;
}

int DuiButton::TextEffect(std::optional<int> value) {
  if (value) {
    textEffect = *value;
    Paint();
  }
  return textEffect;
}

// Takes ownership and frees the previous own font.
void DuiButton::Font(std::unique_ptr<Gdiplus::Font> font) {
  ownFont = std::move(font);
  Paint();
}

// The changed font is built from the current one before the setter releases that one, so the order
// inside this single expression matters. FontStyle and FontSize work the same way.
std::string DuiButton::FontFace(std::optional<std::string> face) {
  if (face) Font(ChangedFont(Font(), {.face = std::move(face)}));
  return vb::FontFace(Font());
}

int DuiButton::FontStyle(std::optional<int> style) {
  if (style) Font(ChangedFont(Font(), {.style = style}));
  return Font() ? Font()->GetStyle() : 0;
}

float DuiButton::FontSize(std::optional<float> size) {
  if (size) Font(ChangedFont(Font(), {.size = size}));
  return Font() ? Font()->GetSize() : 0;
}

void DuiButton::StringFormat(std::unique_ptr<Gdiplus::StringFormat> value) {
  format = std::move(value);
  Paint();
}

Argb DuiButton::EffectColour(std::optional<Argb> value) {
  if (value) {
    effectColour = *value;
    Paint();
  }
  return effectColour;
}

int DuiButton::Rounded(std::optional<int> value) {
  if (value) {
    rounded = *value;
    Paint();
  }
  return rounded;
}

int DuiButton::AutoContrast(std::optional<int> value) {
  if (value) {
    autoContrast = *value;
    Paint();
  }
  return autoContrast;
}

// Keeps the raw bytes to hand back and the decoded bitmap to draw. Bytes that cannot be decoded
// are still returned, but the button then shows no picture.
std::string DuiButton::Picture(std::optional<std::string> bytes) {
  if (bytes) {
    picture = std::move(*bytes);
    decodedPicture = LoadImageFromBytes(picture);  // null when it cannot be decoded
    Paint();
  }
  return picture;
}

int DuiButton::PicturePosition(std::optional<int> value) {
  if (value) {
    picturePosition = *value;
    Paint();
  }
  return picturePosition;
}

float DuiButton::OffsetX(std::optional<float> value) {
  if (value) {
    offsetX = *value;
    Paint();
  }
  return offsetX;
}

float DuiButton::OffsetY(std::optional<float> value) {
  if (value) {
    offsetY = *value;
    Paint();
  }
  return offsetY;
}

float DuiButton::Gap(std::optional<float> value) {
  if (value) {
    gap = *value;
    Paint();
  }
  return gap;
}

void DuiButton::ReleaseFont() { ownFont.reset(); }

void DuiButton::Paint(std::optional<int> newState, std::optional<bool> transition) {
  if (!Created()) return;
  // Stored before the paint scope opens, so the new state survives for the next paint even if this
  // one is refused.
  if (newState) state = *newState;
  PaintScope paint(*this, transition.value_or(true));
  if (!paint) return;
  PaintContext& ctx = paint.context;
  Gdiplus::Graphics& g = paint.Graphics();
  const float W = rect.Width, H = rect.Height;
  const Colour skin = host ? host->skinColour : 0;
  const Entry* e = ColoursFor(state);
  auto argb = [skin](const Entry& entry) { return ToArgb(entry.colour == kSkin ? skin : entry.colour, entry.alpha); };

  // A non-zero result from DrawBackground replaces the whole standard look: face, gradient,
  // outlines and bottom line.
  if (!DrawBackground(ctx, state)) {
    const float arc = rounded ? 3.0f : 0.0f;  // of the outlines; the face is always rounded
    Gdiplus::RectF r(0, 0, W, H - 1);
    // The gradient below is a plain rectangle; this clip keeps its square corners from showing
    // outside the rounded face.
    if (rounded) {
      Gdiplus::GraphicsPath clip;
      AddRoundedRect(clip, Gdiplus::RectF(0, 0, W, H), 4);
      g.SetClip(&clip);
    }
    FillRounded(g, r, 3, argb(e[0]));
    const Gdiplus::RectF fill(0, 0, W - 1, H - 2);
    // GDI+ cannot build a gradient brush on an empty rectangle, which a button 1 pixel wide or 2
    // high would give.
    if (fill.Width > 0 && fill.Height > 0) {
      Gdiplus::LinearGradientBrush gradient(fill, GdiColor(argb(e[1])), GdiColor(argb(e[2])),
                                            Gdiplus::LinearGradientModeVertical);
      gradient.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
      g.FillRectangle(&gradient, fill);
    }
    g.ResetClip();
    OutlineRounded(g, r, arc, argb(e[3]));
    OutlineRounded(g, Gdiplus::RectF(1, 1, W - 2, H - 3), arc, argb(e[4]));
    Gdiplus::Pen line(GdiColor(argb(e[5])), 1);
    g.DrawLine(&line, 1.0f, H - 1, W - 2, H - 1);
  }

  g.SetClip(Gdiplus::RectF(1, 1, W - 2, H - 2));
  Gdiplus::Bitmap* pic = decodedPicture.get();
  const Gdiplus::SizeF picSize(float(ImageWidth(pic)), float(ImageHeight(pic)));
  Gdiplus::SizeF capSize(0, 0);
  const Gdiplus::Font* font = Font();
  if (!caption.empty() && font) {
    Gdiplus::RectF box;
    g.MeasureString(caption.c_str(), int(caption.size()), font, Gdiplus::PointF(0, 0), format.get(), &box);
    // Rounded up to whole pixels (37.2 becomes 38) so the rectangle is never narrower than the
    // measured text.
    capSize = Gdiplus::SizeF(std::ceil(box.Width), std::ceil(box.Height));
  }
  Gdiplus::RectF picRect, capRect;
  LayoutButtonContent(picturePosition, picSize, capSize, Gdiplus::RectF(0, 0, W, H), offsetX, offsetY, gap, picRect,
                      capRect);
  if (state == kStatePressed) {
    picRect.Offset(1, 1);
    capRect.Offset(1, 1);
  }
  // Runs after the layout but before picture and caption, so what it draws lies beneath them. A
  // non-zero result suppresses the dashed focus outline.
  const int noFocusCue = DrawContent(ctx, state, capRect, picRect);
  if (pic) DrawImageRect(g, pic, picRect);
  if (!caption.empty()) {
    Argb colour = textColour;
    // Replaces the RGB part and keeps the alpha: 0xD2000000 on a dark background becomes
    // 0xD2FFFFFF.
    if (autoContrast) colour = (textColour & 0xFF000000u) | (BackgroundIsDark(*this) ? 0xFFFFFFu : 0u);
    DrawCaption(g, capRect, caption, font, colour, format.get(), textEffect, effectColour);
  }
  g.ResetClip();
  // The focus outline depends on the host's remembered control, not on the state, so it stays
  // while the button is hot or pressed.
  if (!noFocusCue && host && host->rememberedControl == this) {
    OutlineRect(g, Gdiplus::RectF(2, 2, W - 4, H - 5), ToArgb(0, 120), Gdiplus::DashStyleDash);
  }
}

}  // namespace vb
