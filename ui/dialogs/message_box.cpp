#include "ui/dialogs/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/controls/button.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label.h"
#include "ui/controls/system_button.h"
#include "ui/drawing.h"
#include "ui/host/host_window.h"
#include "ui/host/popup.h"
#include "ui/image.h"

namespace vb {
namespace {

constexpr int kBoxWidth = 320, kBoxHeight = 150;
// A box widens for its text up to this width (or its placement's, when
// less); a longer line wraps.
constexpr int kMaxBoxWidth = 640;
constexpr int kTextTop = 43;
constexpr int kIconSize = 40;
constexpr Colour kLightFaceTitle = 0x333333;

// Everything one box owns while it is up.
struct Box {
  HWND window = nullptr;  // not owned: destroyed by its close or at the end of the call
  DuiHostWindow host;
  std::vector<std::unique_ptr<DuiButton>> buttons;  // owned, rightmost first
  DuiLabel label;
  int result = kResultCancel;
};

// The first field of a button's tag: which box's result the button sets.
std::string ResultReference(const Box& box) {
  char text[32];
  std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(&box.result));
  return text;
}

std::vector<std::string> SplitTag(const std::string& tag) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t bar; (bar = tag.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(tag.substr(start, bar - start));
  }
  fields.push_back(tag.substr(start));
  return fields;
}

// The x of an icon's cell in the icon strip.
int IconCell(intptr_t icon) {
  switch (icon) {
    case kIconWarning: return 40;
    case kIconQuestion: return 80;
    case kIconInformation: return 120;
    case kIconCheck: return 160;
    default: return 0;
  }
}

// Fills `area` with copies of one column or row of `picture` (`source`),
// each drawn at its own size side by side: every pixel of the area gets
// exactly that column's or row's pixel (a one-pixel source stretched
// across may leave a column out).
void RepeatStrip(Gdiplus::Graphics& g, Gdiplus::Bitmap* picture, const Gdiplus::RectF& area,
                 const Gdiplus::RectF& source, const Gdiplus::ImageAttributes* attributes) {
  const bool column = source.Width == 1;
  const float start = column ? area.X : area.Y;
  const float end = column ? area.X + area.Width : area.Y + area.Height;
  // One copy per physical pixel: on a scaled surface a layout pixel is not
  // a whole number of them, and copies a layout pixel wide would overlap.
  const float step = 1.0f / ScaleOf(g);
  for (int i = 0; start + float(i) * step < end; ++i) {
    const float at = start + float(i) * step;
    const Gdiplus::RectF one =
        column ? Gdiplus::RectF(at, area.Y, step, area.Height) : Gdiplus::RectF(area.X, at, area.Width, step);
    DrawImageRect(g, picture, one, source, attributes);
  }
}

// A box larger than its skin picture (drawn at its own size from (5, 5))
// goes on with the picture's last column and row, at the window's
// opacity, so the face is one piece at any size rather than the picture
// with a band of skin colour beside it. The picture's last column and row
// are its darker edge: the continuation repeats the column and row inside
// them and covers the edge too, which would otherwise run through a wide
// box as a thin seam.
void ContinueSkinPicture(HWND window, Gdiplus::Graphics& g, float W, float H) {
  DuiHostWindow* host = HostOf(window);
  Gdiplus::Bitmap* picture = host ? host->SkinPicture() : nullptr;
  if (!picture || host->pictureLayout != 0) return;
  const float pw = float(picture->GetWidth()), ph = float(picture->GetHeight());
  const float right = W - 5 - (5 + pw), below = H - 5 - (5 + ph);
  if (right <= 0 && below <= 0) return;
  Gdiplus::ColorMatrix fade = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
  if (host->Layered()) fade.m[3][3] = float(host->windowAlpha) / 255.0f;
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&fade);
  const float across = std::min(pw, W - 10), down = std::min(ph, H - 10);
  const float x = 4 + pw, y = 4 + ph;  // the picture's edge column and row
  if (right > 0) RepeatStrip(g, picture, Gdiplus::RectF(x, 5, right + 1, down), Gdiplus::RectF(pw - 2, 0, 1, down), &attributes);
  if (below > 0) RepeatStrip(g, picture, Gdiplus::RectF(5, y, across, below + 1), Gdiplus::RectF(0, ph - 2, across, 1), &attributes);
  if (right > 0 && below > 0) {
    RepeatStrip(g, picture, Gdiplus::RectF(x, y, right + 1, below + 1), Gdiplus::RectF(pw - 2, ph - 2, 1, 1), &attributes);
  }
}

// The box's face: the skin picture continued to the box's size, the strip
// in three stretched slices, then the icon.
void PaintBox(HWND window, Gdiplus::Graphics& g, int width, int height) {
  const float W = float(width), H = float(height);
  const auto oldInterpolation = g.GetInterpolationMode();
  const auto oldOffset = g.GetPixelOffsetMode();
  // One-pixel-wide sources stretched across: no blending with the
  // transparent outside of the strip.
  g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  ContinueSkinPicture(window, g, W, H);
  if (std::unique_ptr<Gdiplus::Bitmap> strip = LoadImageFromBytes(ResourceBytes(VB_IDR_MSGBOX_STRIP))) {
    DrawImageRect(g, strip.get(), Gdiplus::RectF(7, 7, W - 14, 96), Gdiplus::RectF(0, 0, 1, 96));
    // The 21 rows above row 97, mirrored top to bottom.
    DrawImageRect(g, strip.get(), Gdiplus::RectF(7, 103, W - 14, H - 145), Gdiplus::RectF(0, 97, 1, -21));
    DrawImageRect(g, strip.get(), Gdiplus::RectF(7, H - 42, W - 14, 35), Gdiplus::RectF(0, 129, 1, 31));
  }
  g.SetInterpolationMode(oldInterpolation);
  g.SetPixelOffsetMode(oldOffset);
  const intptr_t kind = reinterpret_cast<intptr_t>(GetPropW(window, kPopupKindProperty));
  const intptr_t icon = reinterpret_cast<intptr_t>(GetPropW(window, kMessageBoxIconProperty));
  if (kind != kPopupMessageBox || icon == 0) return;
  if (std::unique_ptr<Gdiplus::Bitmap> icons = LoadImageFromBytes(ResourceBytes(VB_IDR_MSGBOX_ICONS))) {
    const DuiHostWindow* host = HostOf(window);
    DrawArt(g, ArtFor(icons.get(), VB_IDR_MSGBOX_ICONS, host ? host->scale : DisplayScale{}),
            Gdiplus::RectF(30, 40, kIconSize, kIconSize), Gdiplus::RectF(float(IconCell(icon)), 0, kIconSize, kIconSize));
  }
}

AttachArgs SkinArgs(HWND owner, int flags, const MessageBoxArgs& a) {
  if (a.explicitSkin.value_or(false)) {
    const int colour = a.skinColour.value_or(-1);
    const int alpha = a.windowAlpha.value_or(-1);
    // A layered box blurs what is behind it on systems that can, unless told.
    const bool blur = a.blur.value_or(a.windowAlpha.has_value() && Kit().OsMajorVersion >= 6);
    return {.skinPicture = a.skinPicture,
            .skinColour = colour == -1 ? kNoColour : Colour(colour),
            .flags = flags,
            .windowAlpha = alpha,
            .pictureLayout = a.pictureLayout.value_or(0),
            .frameStyle = a.frameStyle.value_or(0),
            .resizable = 0,
            .draggable = 1,
            .softEdges = a.softEdges.value_or(1),
            .blur = blur ? 1 : 0,
            .nineGridMargins = a.nineGridMargins.value_or(RECT{})};
  }
  if (DuiHostWindow* ownerHost = HostOf(owner)) {
    return {.flags = flags,
            .windowAlpha = ownerHost->windowAlpha,
            .pictureLayout = ownerHost->pictureLayout,
            .frameStyle = ownerHost->frameStyle == 1 ? 7 : ownerHost->frameStyle,
            .resizable = 0,
            .draggable = 1,
            .softEdges = 1,
            .blur = ownerHost->blur ? 1 : 0,
            .nineGridMargins = ownerHost->nineGrid,
            .skinSourceWindow = owner};
  }
  return {.skinColour = 0xFF8800, .flags = flags, .windowAlpha = 210};
}

UINT BeepFor(int icon) {
  switch (icon) {
    case kIconError: return MB_ICONHAND;
    case kIconQuestion: return MB_ICONQUESTION;
    case kIconWarning: return MB_ICONEXCLAMATION;
    case kIconInformation: return MB_ICONASTERISK;
    default: return MB_OK;  // the check mark has no sound of its own
  }
}

}  // namespace

std::vector<MessageBoxButton> MessageBoxButtons(int kind) {
  switch (kind) {
    case 0: return {{"确认", kResultOk}};
    case 1: return {{"取消", kResultCancel}, {"确认", kResultOk}};
    case 2: return {{"忽略", kResultIgnore}, {"重试", kResultRetry}, {"放弃", kResultAbort}};
    case 3: return {{"取消", kResultCancel}, {"否(&N)", kResultNo}, {"是(&Y)", kResultYes}};
    case 4: return {{"否(&N)", kResultNo}, {"是(&Y)", kResultYes}};
    case 5: return {{"取消", kResultCancel}, {"重试", kResultRetry}};
    default: return {};
  }
}

namespace {

// The box's size and its text rectangle, and the room kept around the text.
struct BoxLayout {
  int width = kBoxWidth, height = kBoxHeight;
  int across = 60;            // box width minus text width: margins, and the icon when there is one
  static constexpr int down = 100;  // box height minus text height: title bar above, button bar below
  Gdiplus::RectF text;
};

// Where the box is centred: over the owner, or on the work area.
WorkArea PlacementOf(HWND owner, const MessageBoxArgs& a) {
  WorkArea place;
  RECT ownerRect{};
  if (a.centreOnOwner.value_or(false) && owner && IsWindow(owner) && GetWindowRect(owner, &ownerRect)) {
    place = {ownerRect.left, ownerRect.top, ownerRect.right - ownerRect.left, ownerRect.bottom - ownerRect.top};
  } else {
    GetWorkArea(place);
  }
  return place;
}

BoxLayout StartingLayout(int icon) {
  BoxLayout l;
  l.across = icon ? 120 : 60;
  l.text = Gdiplus::RectF(icon ? 85.0f : 30.0f, kTextTop, float(l.width - l.across), float(l.height - l.down));
  return l;
}

// On a light face the title is dark and plain, and the close button's
// resting cross dark: the host's white title with its dark halo and the
// white cross are made for dark skins.
void PlainTitleOnALightFace(HWND window, DuiHostWindow& host) {
  if (!host.titleLabel || !host.SkinPicture()) return;
  Gdiplus::Color under;
  if (host.SkinPicture()->GetPixel(20, 10, &under) == Gdiplus::Ok && !IsDarkArgb(under.GetValue())) {
    host.titleLabel->TextEffect(0);
    host.titleLabel->TextColour(ToArgb(kLightFaceTitle));
    for (DuiControl* c = FindControl(window, nullptr, kTypeSystemButton); c; c = FindControl(window, c, kTypeSystemButton)) {
      auto* button = static_cast<DuiSystemButton*>(c);
      button->darkGlyph = true;
      button->Paint();
    }
  }
}

// Creates the box window with its properties and host; false when it could
// not be made (nothing is left behind).
bool OpenBox(Box& box, HWND owner, const MessageBoxArgs& a, const WorkArea& place, const BoxLayout& l, int icon) {
  // The box is made in layout pixels and takes its physical size when its
  // host is attached: it is centred by that size.
  const DisplayScale scale = owner ? ScaleOfWindow(owner) : SystemScale();
  box.window = CreateKitWindow(owner, a.title.value_or("提示："),
                               {.x = CentredIn(place.left, place.width, scale.Pixels(float(l.width))),
                                .y = CentredIn(place.top, place.height, scale.Pixels(float(l.height))),
                                .width = l.width,
                                .height = l.height});
  if (!box.window) return false;
  HWND w = box.window;
  SetPropW(w, kPopupKindProperty, reinterpret_cast<HANDLE>(intptr_t(kPopupMessageBox)));
  SetPropW(w, kMessageBoxIconProperty, reinterpret_cast<HANDLE>(intptr_t(icon)));
  box.host.SetBackgroundPainter(PaintBox);
  if (!box.host.Attach(w, SkinArgs(owner, a.flags.value_or(kFlagTitle | kFlagClose), a))) {
    DestroyWindow(w);
    return false;
  }
  PlainTitleOnALightFace(w, box.host);
  return true;
}

// The box's filter, and its resize and click routines (the buttons' tags
// name the box's result).
void WireBox(Box& box) {
  Box* self = &box;
  box.host.SetMessageFilter([self](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> FilterResult {
    // The letter shown after a caption ("是(&Y)") answers without Alt too:
    // a box has no text field that would want it.
    if (message == WM_CHAR && wParam > L' ' && self->host.OnSysChar(WM_SYSCHAR, wParam, lParam)) return Handled(0);
    return PopupPrefilter(window, message, wParam, lParam);
  });
  box.host.SetResizedCallback([self](HWND, int width, int height) {
    for (size_t i = 0; i < self->buttons.size(); ++i) {
      DuiButton& b = *self->buttons[i];
      const std::vector<std::string> fields = SplitTag(b.tag);
      if (b.type != kTypeButton || fields.size() != 3) continue;
      const int position = std::atoi(fields[2].c_str());
      b.Move({.x = float(width - 75 * position - 10), .y = float(height - 35)});
    }
  });
  const std::string reference = ResultReference(box);
  box.host.SetClickedCallback([self, reference](HWND window, DuiControl* control, WPARAM, LPARAM, int type) {
    if (type != kTypeButton && type != kTypeGlowButton) return;
    const std::vector<std::string> fields = SplitTag(control->tag);
    // Only a tag naming this box's own result is followed.
    if (fields.size() == 3 && fields[0] == reference) self->result = std::atoi(fields[1].c_str());
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
}

// Sizes the box to its text (the text's own line breaks wrap it, and so
// does the widest box, by the kit's wrap rules) and centres it again when
// it grew.
void FitToText(Box& box, const std::string& text, const WorkArea& place, BoxLayout& l) {
  const std::wstring wide = ToWide(text);
  Gdiplus::RectF measured;
  const DisplayScale& scale = box.host.scale;
  const float widest = float(std::max(kBoxWidth, std::min(kMaxBoxWidth, scale.LayoutPixels(place.width))) - l.across);
  if (Gdiplus::Graphics* g = box.host.backBuffer.Graphics(); g && Kit().DefaultFont) {
    // Wrapped as the label wraps it: no closing mark alone on a line.
    const std::wstring lines = WrappedText(*g, wide, Kit().DefaultFont.get(), nullptr, widest);
    g->MeasureString(lines.c_str(), int(lines.size()), Kit().DefaultFont.get(), Gdiplus::PointF(0, 0), nullptr,
                     &measured);
  }
  bool grown = false;
  if (measured.Width > l.text.Width) {
    l.width = int(std::ceil(measured.Width)) + l.across;
    l.text.Width = measured.Width + 10;
    grown = true;
  }
  if (measured.Height > l.text.Height) {
    l.height = int(std::ceil(measured.Height)) + l.down;
    l.text.Height = measured.Height + 5;
    grown = true;
  }
  if (grown) {
    const int w = scale.Pixels(float(l.width)), h = scale.Pixels(float(l.height));
    SetWindowPos(box.window, nullptr, CentredIn(place.left, place.width, w), CentredIn(place.top, place.height, h), w,
                 h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (measured.Height < 30 - 1e-7) l.text.Y += 4;  // one line sits level with the icon's middle
}

// The buttons from the right, each tagged "result reference|code|position",
// and the focus on the default one.
void AddButtons(Box& box, const MessageBoxArgs& a, const BoxLayout& l) {
  const bool glowButtons = a.messageBoxButtons.value_or(false);
  const std::string reference = ResultReference(box);
  std::vector<MessageBoxButton> set = MessageBoxButtons(a.kind.value_or(0));
  const std::vector<std::string> texts = a.buttonTexts.value_or(std::vector<std::string>{});
  for (size_t i = 0; i < set.size(); ++i) {
    const int position = int(i) + 1;
    const std::string caption = i < texts.size() ? texts[i] : set[i].text;
    std::unique_ptr<DuiButton> b =
        glowButtons ? std::unique_ptr<DuiButton>(std::make_unique<DuiGlowButton>()) : std::make_unique<DuiButton>();
    b->Create(box.window, {.x = float(l.width - 75 * position - 8), .y = float(l.height - 35), .width = 70,
                           .height = glowButtons ? 26.0f : 24.0f, .caption = caption});
    b->Tag(reference + "|" + std::to_string(set[i].code) + "|" + std::to_string(position));
    if (!glowButtons) b->OffsetY(-1);
    b->Visible(1);
    box.buttons.push_back(std::move(b));
  }
  const int defaultButton = a.defaultButton.value_or(1);
  if (defaultButton >= 1 && defaultButton <= int(box.buttons.size())) {
    box.host.SetFocusControl(box.buttons[size_t(defaultButton - 1)].get(), false);
  }
}

// Beeps, shows the box with its animation and runs the modal loop until the
// box is gone.
void ShowAndWait(Box& box, const MessageBoxArgs& a, int icon) {
  HWND w = box.window;
  if (IsWindow(w) && icon != kIconNone && a.beep.value_or(true)) MessageBeep(BeepFor(icon));
  if (IsWindow(w) && a.closeAnimation) box.host.SetCloseAnimation(*a.closeAnimation);
  if (IsWindow(w)) box.host.ShowAnimated(a.openAnimation.value_or(kShowAtOnce));
  if (IsWindow(w)) {
    SetForegroundWindow(w);
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RunModalLoop(w);
  }
  // Whatever ended the loop, the box goes now, before the objects it uses.
  if (IsWindow(w)) DestroyWindow(w);
}

}  // namespace

int DuiMessageBox(HWND owner, const std::string& text, const MessageBoxArgs& a) {
  const int icon = a.icon.value_or(kIconNone);
  const WorkArea place = PlacementOf(owner, a);
  BoxLayout layout = StartingLayout(icon);
  Box box;
  if (!OpenBox(box, owner, a, place, layout, icon)) return kResultCancel;
  WireBox(box);
  FitToText(box, text, place, layout);
  AddButtons(box, a, layout);
  box.label.Create(box.window, {.x = layout.text.X, .y = layout.text.Y, .width = layout.text.Width,
                                .height = layout.text.Height, .text = text, .wordWrap = 1, .alignment = 0});
  if (a.afterCreation) a.afterCreation(box.window, layout.width, layout.height);
  ShowAndWait(box, a, icon);
  return box.result;
}

MessageBoxArgs NoticeStyle() {
  return {.icon = kIconInformation,
          .centreOnOwner = true,
          .explicitSkin = true,
          .skinPicture = std::string(NoticeSkin()),
          .skinColour = 2,
          .windowAlpha = 230,
          .frameStyle = 2,
          .openAnimation = kShowGrow,
          .closeAnimation = kCloseSwell,
          .messageBoxButtons = true};
}

std::string_view NoticeSkin() { return ResourceBytes(VB_IDR_NOTICE_SKIN); }

}  // namespace vb
