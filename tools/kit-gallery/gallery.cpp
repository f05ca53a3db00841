#include "tools/kit-gallery/gallery.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "assets/resource_ids.h"
#include "ui/controls/system_button.h"
#include "ui/drawing.h"
#include "ui/host/popup.h"

namespace vb::gallery {
namespace {

// A button that always shows one state, to show every state side by side.
class PinnedButton : public DuiButton {
 public:
  explicit PinnedButton(int pinned) : pinned_(pinned) {}
  // Paints with the pinned state instead of the one the button is really in. Hover, press and
  // focus events get the same 0 as a finished paint, while creation and destruction alone return
  // -1.
  LRESULT PreEvent(int code, WPARAM, LPARAM) override {
    if (code == kEventPaint || code == kEventSkinRepainted) {
      Paint(pinned_);
      return 0;
    }
    return code == kEventCreated || code == kEventDestroyed ? -1 : 0;
  }
  // The focused sample shows the focus cue a button gets after Tab.
  void AfterPaint(PaintContext& ctx) override {
    // The pinned value is tested, not real focus, so the cue shows without the keyboard. For a 92
    // by 28 button the outline is 88 by 23 from (2, 2), which leaves 2 units at the left, top and
    // right and 3 at the bottom. Without a graphics object there is nothing to draw on.
    if (pinned_ == kStateFocused && ctx.graphics) {
      OutlineRect(*ctx.graphics, Gdiplus::RectF(2, 2, rect.Width - 4, rect.Height - 5), ToArgb(0, 120),
                  Gdiplus::DashStyleDash);
    }
  }

 private:
  int pinned_;
};

// ShowPage writes this back to each tab that is not current, so it has to match the button default
// or tabs would change colour after the first switch.
const Argb kTabText = ToArgb(0, 210);  // the button default

}  // namespace

// Goes through Add, so the heading shows and hides with the page being built. Called while no page
// is being built, it would stay visible on every page.
DuiLabel* Heading(Gallery& g, HWND w, float y, const char* text, float x) {
  DuiLabel* l = Add<DuiLabel>(g);
  l->Create(w, {.x = x, .y = y, .width = 400, .height = 20, .text = text, .textColour = kWhiteText,
                .fontStyle = Gdiplus::FontStyleBold, .textEffect = kEffectHalo, .effectColour = ToArgb(0, 70)});
  return l;
}

// Does nothing until BuildBasicsPage has created the label. The label belongs to that page, so
// while another page shows, the text changes unseen and is there on return.
void SetStatus(Gallery& g, const std::string& text) {
  if (g.status) g.status->Text(text);
}

// Only controls recorded on a page are touched here. The tabs are on no page, so they stay visible
// and just change their look.
void ShowPage(Gallery& g, int index) {
  if (index < 0 || index >= int(g.pages.size())) return;
  // Held until the tabs are restyled too, so no half-switched page is drawn.
  g.host.SuspendPainting();
  for (int i = 0; i < int(g.pages.size()); ++i) {
    for (DuiControl* c : g.pages[i].controls) c->Visible(i == index ? 1 : 0);
  }
  // The current tab reads white with a halo, the others dark.
  for (int i = 0; i < int(g.tabs.size()); ++i) {
    g.tabs[i]->TextColour(i == index ? kWhiteText : kTabText);
    g.tabs[i]->TextEffect(i == index ? kEffectHalo : 0);
  }
  g.page = index;
  g.host.ResumePainting();
}

// The style has no WS_CAPTION, since the kit's host supplies the title bar, and no WS_VISIBLE, so
// the caller decides when to show the window.
HWND CreateGalleryWindow() {
  return CreateKitWindow(nullptr, "Vellbrook 界面组件一览",
                         {.width = kWidth, .height = kHeight,
                          .style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME});
}

// Positions are fixed and rows run from x = 18 to about 780 in the 800 wide window. A control
// added here needs a free spot in that grid, as nothing is laid out automatically.
std::unique_ptr<PageState> BuildBasicsPage(Gallery& g, HWND w) {
  // Buttons in every state.
  Heading(g, w, 40, "按钮的五种状态");
  const struct {
    int state;
    const char* caption;
  } states[] = {{kStateNormal, "常 规"}, {kStateHot, "悬 停"}, {kStatePressed, "按 下"},
                {kStateFocused, "焦 点"}, {kStateDisabledLook, "禁用外观"}};
  // Each step is 92 of button plus a gap of 8: the five samples start at 18, 118, 218, 318 and
  // 418, and x is left at 518 for the button after them.
  float x = 18;
  for (const auto& s : states) {
    auto* b = Add<PinnedButton>(g, s.state);
    b->Create(w, {.x = x, .y = 64, .width = 92, .height = 28, .caption = s.caption});
    x += 100;
  }
  auto* disabled = Add<DuiButton>(g);
  disabled->Create(w, {.x = x, .y = 64, .width = 92, .height = 28, .caption = "已禁用"});
  // Really disabled, unlike the sample beside it that is merely painted with the disabled look, so
  // the two can be compared.
  disabled->Disabled(1);

  // Live buttons.
  Heading(g, w, 104, "按钮：点击、图片、文字效果、自动对比");
  g.counter = Add<DuiButton>(g);
  g.counter->Create(w, {.x = 18, .y = 128, .width = 92, .height = 30, .caption = "计数(&C)"});
  g.counter->Tooltip("点击或按 Alt+C 计数");
  g.counterText = Add<DuiLabel>(g);
  g.counterText->Create(w, {.x = 116, .y = 128, .width = 60, .height = 30, .text = "0 次", .textColour = kWhiteText,
                            .textEffect = kEffectHalo, .effectColour = ToArgb(0, 70)});
  const std::string icon(ResourceBytes(VB_IDR_SMALL_ICON_PNG));
  auto* left = Add<DuiButton>(g);
  left->Create(w, {.x = 184, .y = 128, .width = 104, .height = 30, .caption = "图片在左"});
  left->Gap(5);
  left->Picture(icon);
  auto* above = Add<DuiButton>(g);
  // Taller than its neighbours but centred on the same line: 118 + 50 / 2 and 128 + 30 / 2 both
  // give 143.
  above->Create(w, {.x = 296, .y = 118, .width = 84, .height = 50, .caption = "图片在上"});
  above->PicturePosition(2);
  above->Gap(3);
  above->Picture(icon);
  auto* halo = Add<DuiButton>(g);
  halo->Create(w, {.x = 388, .y = 128, .width = 92, .height = 30, .caption = "光晕文字", .textColour = kWhiteText,
                   .textEffect = kEffectHalo, .effectColour = ToArgb(0x202020, 160)});
  auto* outline = Add<DuiButton>(g);
  outline->Create(w, {.x = 488, .y = 128, .width = 92, .height = 30, .caption = "描边文字",
                      .textColour = ToArgb(0x1030C0, 240), .textEffect = kEffectOutline,
                      .effectColour = ToArgb(0xFFFFFF, 200)});
  auto* contrast = Add<DuiButton>(g);
  contrast->Create(w, {.x = 588, .y = 128, .width = 92, .height = 30, .caption = "自动对比",
                       .fontStyle = Gdiplus::FontStyleBold});
  contrast->AutoContrast(1);
  auto* square = Add<DuiButton>(g);
  square->Create(w, {.x = 688, .y = 128, .width = 92, .height = 30, .caption = "直角按钮", .rounded = 0});

  // Glow buttons.
  Heading(g, w, 178, "发光按钮（获得焦点时光点沿边缘移动）");
  g.glow = Add<DuiGlowButton>(g);
  g.glow->Create(w, {.x = 18, .y = 202, .width = 92, .height = 30, .caption = "确 定"});
  auto* glow2 = Add<DuiGlowButton>(g);
  glow2->Create(w, {.x = 118, .y = 202, .width = 92, .height = 30, .caption = "取 消"});
  auto* glow3 = Add<DuiGlowButton>(g);
  glow3->Create(w, {.x = 218, .y = 202, .width = 92, .height = 30, .caption = "重 试"});

  // Labels.
  Heading(g, w, 246, "标签：渐变、边框、对齐、截断、换行、效果");
  const char* gradients[] = {"水平渐变", "垂直渐变", "正对角渐变", "反对角渐变"};
  for (int i = 0; i < 4; ++i) {
    auto* l = Add<DuiLabel>(g);
    // The index is also the gradient mode, so the captions must stay in mode order. Starting from
    // 18.0f makes x a float, because a braced initialiser refuses a non-constant int there. The
    // last label runs from 594 to 778.
    l->Create(w, {.x = 18.0f + i * 192, .y = 270, .width = 184, .height = 28, .text = gradients[i],
                  .textColour = ToArgb(0x202020, 230), .gradientMode = i,
                  .gradientColour1 = ToArgb(0xFFFFFF, 235), .gradientColour2 = ToArgb(0xF0C890, 120),
                  .alignment = 1});
  }
  const struct {
    // One field carries two kinds of value: 1 to 4 select a border style, and the last entry
    // passes a real colour.
    Argb border;
    const char* text;
  } borders[] = {{1, "凹陷边框"}, {2, "凸起边框"}, {3, "灰色边框"}, {4, "虚线边框"}, {ToArgb(0x3030E0, 255), "彩色边框"}};
  for (int i = 0; i < 5; ++i) {
    auto* l = Add<DuiLabel>(g);
    l->Create(w, {.x = 18.0f + i * 154, .y = 306, .width = 146, .height = 26, .text = borders[i].text,
                  .textColour = kWhiteText, .gradientMode = -1, .alignment = 1, .border = borders[i].border});
  }
  const char* aligns[] = {"左对齐", "居中", "右对齐"};
  for (int i = 0; i < 3; ++i) {
    auto* l = Add<DuiLabel>(g);
    // The index doubles as the alignment: 0 left, 1 centre, 2 right.
    l->Create(w, {.x = 18.0f + i * 130, .y = 340, .width = 122, .height = 26, .text = aligns[i],
                  .textColour = kWhiteText, .gradientMode = -1, .alignment = i, .border = 3});
  }
  auto* trimmed = Add<DuiLabel>(g);
  trimmed->Create(w, {.x = 408, .y = 340, .width = 180, .height = 26,
                      .text = "一段很长很长的文字，放不下时以省略号结尾", .textColour = kWhiteText,
                      .gradientMode = -1, .trimming = int(Gdiplus::StringTrimmingEllipsisCharacter), .border = 3});
  // Same size and border as the label before it but with no trimming set, so the pair shows the
  // difference.
  auto* cut = Add<DuiLabel>(g);
  cut->Create(w, {.x = 596, .y = 340, .width = 184, .height = 26, .text = "不截断的长文字直接被裁剪掉了",
                  .textColour = kWhiteText, .gradientMode = -1, .border = 3});
  auto* wrap = Add<DuiLabel>(g);
  wrap->Create(w, {.x = 18, .y = 374, .width = 250, .height = 62,
                   .text = "自动换行的标签：文字超过一行的宽度时，会接着在下一行继续显示。",
                   .textColour = kWhiteText, .gradientMode = -1, .wordWrap = 1, .border = 3});
  const char* verticals[] = {"顶部", "中部", "底部"};
  for (int i = 0; i < 3; ++i) {
    auto* l = Add<DuiLabel>(g);
    l->Create(w, {.x = 276.0f + i * 84, .y = 374, .width = 78, .height = 62, .text = verticals[i],
                  .textColour = kWhiteText, .gradientMode = -1, .alignment = 1, .border = 1});
    l->VerticalAlignment(i);
  }
  auto* haloLabel = Add<DuiLabel>(g);
  haloLabel->Create(w, {.x = 532, .y = 374, .width = 120, .height = 28, .text = "光晕标签", .textColour = kWhiteText,
                        .fontSize = 16, .fontStyle = Gdiplus::FontStyleBold, .textEffect = kEffectHalo,
                        .effectColour = ToArgb(0, 110)});
  auto* outlineLabel = Add<DuiLabel>(g);
  outlineLabel->Create(w, {.x = 660, .y = 374, .width = 120, .height = 28, .text = "描边标签",
                           .textColour = ToArgb(0x2040D0, 250), .fontSize = 16,
                           .fontStyle = Gdiplus::FontStyleBold, .textEffect = kEffectOutline,
                           .effectColour = ToArgb(0xFFFFFF, 230)});
  auto* contrastLabel = Add<DuiLabel>(g);
  // No text colour is given, as auto contrast is meant to choose it.
  contrastLabel->Create(w, {.x = 532, .y = 408, .width = 248, .height = 28, .text = "自动对比：深色皮肤上为白色",
                            .gradientMode = -1, .autoContrast = 1});

  // Text changes with transitions.
  Heading(g, w, 446, "标签文字切换（淡入淡出与滑动）");
  g.changing = Add<DuiLabel>(g);
  g.changing->Create(w, {.x = 18, .y = 470, .width = 250, .height = 28, .text = "第 1 段文字",
                         .textColour = ToArgb(0x202020, 230), .gradientMode = 1,
                         .gradientColour1 = ToArgb(0xFFFFFF, 220), .gradientColour2 = ToArgb(0xE8E8E8, 200),
                         .alignment = 1, .border = 2});
  g.changer = Add<DuiButton>(g);
  g.changer->Create(w, {.x = 276, .y = 469, .width = 92, .height = 30, .caption = "切换(&S)"});
  g.status = Add<DuiLabel>(g);
  g.status->Create(w, {.x = 380, .y = 470, .width = 400, .height = 28, .text = "就绪", .textColour = kWhiteText,
                       .gradientMode = -1, .alignment = 2});

  // The Gallery lives on the heap, so this pointer stays valid when BuildGallery returns its
  // unique_ptr.
  Gallery* self = &g;
  // Only noted here; BuildGallery moves the focus once the first page is showing.
  g.firstFocus = glow3;
  g.counter->SetEventHandler(kEventClicked, [self](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    ++self->clicks;
    self->counterText->Text(std::to_string(self->clicks) + " 次");
  });
  g.changer->SetEventHandler(kEventClicked, [self](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    ++self->changes;
    // The counter is raised first, so the first click uses kind 1 and shows text 2. Kind 0 comes
    // up on the fifth click, with text 6.
    const int kind = self->changes % 5;  // cross-fade, then the four slides
    self->changing->Text("第 " + std::to_string(self->changes + 1) + " 段文字", {.transitionKind = kind});
  });
  // No state object is needed, because what the handlers use is kept in the Gallery itself.
  return nullptr;
}

void SetGalleryScale(Gallery& g, int dpi) {
  RECT frame{};
  if (!g.host.window || !GetWindowRect(g.host.window, &frame)) return;
  const DisplayScale to{.dpi = dpi};
  // The gallery's own size at that scale (a window clipped by a small
  // screen at a large scale comes back whole).
  const RECT suggested{frame.left, frame.top, frame.left + to.Pixels(float(kWidth)),
                       frame.top + to.Pixels(float(kHeight))};
  SendMessageW(g.host.window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  if (g.scaleSwitch) g.scaleSwitch->Caption("缩放 " + std::to_string(g.host.scale.dpi * 100 / 96) + "%");
  SetStatus(g, "缩放：" + std::to_string(g.host.scale.dpi) + " dpi");
}

std::unique_ptr<Gallery> BuildGallery(HWND w, bool layered) {
  auto gallery = std::make_unique<Gallery>();
  Gallery& g = *gallery;
  if (!g.host.Attach(w, {.skinColour = kSkins[0],
                         .flags = kFlagDefaultSet | kFlagButton32 | kFlagSkinButton | kFlagButton128 | kFlagSettings,
                         .windowAlpha = layered ? 242 : -1})) {
    return nullptr;
  }
  g.host.SuspendPainting();

  const std::span<const PageEntry> pages = Pages();
  g.pages.reserve(pages.size());  // Add keeps a pointer to the page being built
  for (const PageEntry& entry : pages) {
    g.pages.push_back({.title = entry.title});
    g.building = &g.pages.back();
    g.building->state = entry.build(g, w);
  }
  g.building = nullptr;

  // The page tabs along the bottom.
  float x = 18;
  for (int i = 0; i < int(g.pages.size()); ++i) {
    auto* tab = Add<DuiButton>(g);
    tab->Create(w, {.x = x, .y = kTabTop, .width = 96, .height = 24, .caption = g.pages[i].title, .fontSize = 12});
    tab->SetEventHandler(kEventClicked, [self = &g, i](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
      ShowPage(*self, i);
    });
    g.tabs.push_back(tab);
    x += 102;
  }
  // The scale switch, right of the tabs.
  g.scaleSwitch = Add<DuiButton>(g);
  g.scaleSwitch->Create(w, {.x = x + 18, .y = kTabTop, .width = 96, .height = 24,
                            .caption = "缩放 " + std::to_string(g.host.scale.dpi * 100 / 96) + "%", .fontSize = 12});
  g.scaleSwitch->SetEventHandler(kEventClicked, [self = &g](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    const auto* at = std::find(std::begin(kGalleryScales), std::end(kGalleryScales), self->host.scale.dpi);
    const int next = (at == std::end(kGalleryScales) || at + 1 == std::end(kGalleryScales)) ? kGalleryScales[0] : at[1];
    SetGalleryScale(*self, next);
  });

  Gallery* self = &g;
  g.host.SetClickedCallback([self](HWND, DuiControl* c, WPARAM, LPARAM, int type) {
    if (type == kTypeSystemButton) {
      const int kind = static_cast<DuiSystemButton*>(c)->kind;
      if (kind == kFlagSkinButton) {
        self->skinIndex = (self->skinIndex + 1) % int(std::size(kSkins));
        self->host.SetSkin(std::nullopt, kSkins[self->skinIndex], 1, true);
        SetStatus(*self, "换肤：第 " + std::to_string(self->skinIndex + 1) + " 种颜色");
      } else {
        SetStatus(*self, "标题栏按钮 " + std::to_string(kind));
      }
      return;
    }
    if (type == kTypeButton || type == kTypeGlowButton) {
      SetStatus(*self, "点击：" + static_cast<DuiButton*>(c)->Caption());
    }
  });

  ShowPage(g, 0);
  g.host.ResumePainting();
  g.host.SetSkin(std::nullopt, std::nullopt, 0);
  if (g.firstFocus) g.host.SetFocusControl(g.firstFocus, true);
  g.host.SetCloseAnimation(kCloseSwell);  // closing swells a little, then shrinks and fades out
  return gallery;
}

}  // namespace vb::gallery
