/*
 * Builds one gallery page and keeps it moving. BuildScrollPage creates the controls on the gallery
 * window and keeps in the returned ScrollPageState the pointers that later code needs. From then
 * on the control handlers and the timer callback do the work. The handlers capture the raw state
 * pointer, so the state has to live as long as they can fire. The timer callback cannot capture
 * anything and finds the page through a file-level pointer, which the builder sets and the
 * destructor clears.
 */
#include "tools/kit-gallery/page_scroll.h"

#include <cmath>
#include <string>

#include "assets/resource_ids.h"
#include "tools/kit-gallery/gif_writer.h"

namespace vb::gallery {
namespace {

// SetTimer and KillTimer must name the same window and this same id. Setting it again on that
// window replaces the running timer instead of adding a second one.
constexpr UINT_PTR kAnimationTimer = 0x5C011;  // on the gallery window
// One full round of 111 steps takes 111 × 80 ms, about 8.9 seconds.
constexpr UINT kAnimationPeriod = 80;          // ms per progress step

// A timer callback receives no pointer of the caller's, hence this variable. It holds one page:
// building another takes the animation over from the earlier one.
ScrollPageState* Animated = nullptr;  // the page the animation timer drives

void ShowPositions(ScrollPageState& s) {
  s.positions->Text("拖动时报告 " + std::to_string(s.reported[0]) + "  ·  松开时报告 " +
                    std::to_string(s.reported[1]) + "  ·  垂直 " + std::to_string(s.reported[2]));
}

void CALLBACK Animate(HWND, UINT, UINT_PTR, DWORD) {
  ScrollPageState* s = Animated;
  // KillTimer does not remove a timer message that is already queued, so a late tick can still
  // arrive after the page is gone and finds null here.
  if (!s) return;
  // Counted before use, so the first tick shows 1; tick 110 shows 110 and tick 111 wraps to 0.
  ++s->tick;
  // 0 to 110 and round again: past 100 the bar stays full and never
  // draws outside itself.
  const int position = s->tick % 111;
  s->running->Position(position);
  s->percent->Text("已完成：" + std::to_string(position) + "%");
}

}  // namespace

ScrollPageState::~ScrollPageState() {
  // A page that has been replaced as the animated one must leave the timer alone, because the same
  // window and id now serve the newer page.
  if (Animated == this) {
    // The window may be destroyed before the page state; its timers went with it, and the handle
    // must not be used any more.
    if (IsWindow(window)) KillTimer(window, kAnimationTimer);
    Animated = nullptr;
  }
}

// Paints each frame from scratch, testing all 1600 pixels against each of the eight dots. Nothing
// is cached, so every call encodes the GIF anew.
std::string SpinnerGif() {
  constexpr int kSize = 40, kDots = 8;
  GifPicture gif{.width = kSize, .height = kSize, .palette = {0x000000, 0x5A6A7A, 0xA8C8E8, 0x40B8FF},
                 .transparentIndex = 0};
  for (int frame = 0; frame < kDots; ++frame) {
    // Pixels start as index 0, the transparent entry, so only the dots cover the background.
    GifFrame f{std::vector<uint8_t>(size_t(kSize * kSize), 0), frame == 0 ? 30 : 8};
    for (int dot = 0; dot < kDots; ++dot) {
      const double angle = dot * 2 * 3.14159265358979 / kDots;
      // Angle 0 is at the top and the dots run clockwise: dot 0 sits at (19.5, 5.5), dot 2 at
      // (33.5, 19.5). 19.5 is the middle of the pixel range 0 to 39, and 14 plus the dot radius
      // 3.6 stays inside it.
      const double cx = 19.5 + 14 * std::sin(angle), cy = 19.5 - 14 * std::cos(angle);
      // Adding kDots keeps the remainder from going negative: in frame 0, dot 7 gives (0 - 7 + 8)
      // % 8 = 1, so it is the trailing dot just behind the lit one.
      const int age = (frame - dot + kDots) % kDots;  // 0: lit now
      const uint8_t colour = age == 0 ? 3 : age == 1 ? 2 : 1;
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 3.6 * 3.6) f.pixels[size_t(y * kSize + x)] = colour;
        }
      }
    }
    gif.frames.push_back(std::move(f));
  }
  return EncodeGif(gif);
}

std::unique_ptr<PageState> BuildScrollPage(Gallery& g, HWND w) {
  auto state = std::make_unique<ScrollPageState>();
  ScrollPageState* s = state.get();
  s->window = w;

  // Scroll bars.
  Heading(g, w, 40, "滚动条（悬停时显示箭头与轨道，按住箭头连续滚动）");
  s->live = Add<DuiScrollBar>(g);
  s->live->Create(w, {.x = 18, .y = 68, .width = 340, .height = 10, .maximum = 100});
  s->onRelease = Add<DuiScrollBar>(g);
  s->onRelease->Create(w, {.x = 18, .y = 88, .width = 340, .height = 10, .maximum = 1000, .step = 10,
                           .liveTracking = 0, .autoHide = 0});
  s->tall = Add<DuiScrollBar>(g);
  s->tall->Create(w, {.x = 370, .y = 64, .width = 10, .height = 190, .maximum = 20000, .step = 100,
                      .orientation = kScrollVertical});
  // The order here fixes the meaning of the indexes in `reported`, which ShowPositions prints as
  // drag, release and vertical.
  DuiScrollBar* bars[3] = {s->live, s->onRelease, s->tall};
  for (int i = 0; i < 3; ++i) {
    bars[i]->SetHandler([s, i](DuiControl*, DuiScrollBar*, int position) {
      s->reported[i] = position;
      ShowPositions(*s);
    });
  }
  s->positions = Add<DuiLabel>(g);
  s->positions->Create(w, {.x = 18, .y = 104, .width = 340, .height = 22, .textColour = kWhiteText,
                           .gradientMode = -1});
  ShowPositions(*s);

  // Progress bars.
  Heading(g, w, 140, "进度条（圆角样式 7 与直角、垂直）");
  s->running = Add<DuiProgressBar>(g);
  s->running->Create(w, {.x = 18, .y = 166, .width = 300, .height = 20});  // the main window's bar
  s->percent = Add<DuiLabel>(g);
  s->percent->Create(w, {.x = 18, .y = 190, .width = 300, .height = 20, .text = "已完成：0%",
                         .textColour = kWhiteText, .gradientMode = -1});
  auto* square = Add<DuiProgressBar>(g);
  square->Create(w, {.x = 18, .y = 216, .width = 300, .height = 14, .position = 70,
                     .startColour = ToArgb(RGB(255, 200, 0), 230), .endColour = ToArgb(RGB(230, 40, 40), 230),
                     .rounded = 0});
  auto* upright = Add<DuiProgressBar>(g);
  upright->Create(w, {.x = 330, .y = 150, .width = 20, .height = 100, .position = 40, .vertical = 1});
  // Set only after the bar and the percent label exist, since Animate uses both without checking
  // them.
  Animated = s;
  SetTimer(w, kAnimationTimer, kAnimationPeriod, Animate);

  // Pictures.
  Heading(g, w, 264, "图片框（动画、暂停、绘制方式与边框、换图滑动）");
  s->spinner = Add<DuiPictureBox>(g);
  s->spinner->Create(w, {.x = 18, .y = 290, .width = 48, .height = 48, .picture = SpinnerGif(),
                         .backgroundColour = ToArgb(0xFFFFFF, 40), .drawMode = kPictureCentred, .border = 1});
  s->pause = Add<DuiButton>(g);
  s->pause->Create(w, {.x = 74, .y = 300, .width = 70, .height = 28, .caption = "暂 停"});
  s->pause->SetEventHandler(kEventClicked, [s](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    // The inner call reads the state and the outer one sets the opposite. The caption follows what
    // the setting call returns, not what was asked for.
    const int playing = s->spinner->Playing(s->spinner->Playing() ? 0 : 1);
    s->pause->Caption(playing ? "暂 停" : "播 放");
  });
  const std::string icon(ResourceBytes(VB_IDR_SMALL_ICON_PNG));
  const struct {
    int mode;
    PictureMargins margins;
    Argb border;
  } looks[] = {{kPictureStretched, {}, 2}, {kPictureCentred, {}, 3}, {kPictureTopLeft, {}, 4},
               {kPictureTopLeft, {5, 5, 5, 5}, ToArgb(RGB(255, 210, 0), 255)}};
  // Pictures are 48 wide with a gap of 8, so they start at 160, 216, 272 and 328.
  float x = 160;
  for (const auto& look : looks) {
    auto* p = Add<DuiPictureBox>(g);
    p->Create(w, {.x = x, .y = 290, .width = 48, .height = 48, .picture = icon,
                  .backgroundColour = ToArgb(0xFFFFFF, 60), .drawMode = look.mode, .margins = look.margins,
                  .border = look.border});
    x += 56;
  }
  s->changing = Add<DuiPictureBox>(g);
  s->changing->Create(w, {.x = 18, .y = 350, .width = 48, .height = 48, .picture = icon,
                          .backgroundColour = ToArgb(0xFFFFFF, 60), .drawMode = kPictureCentred, .border = 1});
  s->change = Add<DuiButton>(g);
  s->change->Create(w, {.x = 74, .y = 360, .width = 70, .height = 28, .caption = "换 图"});
  s->change->SetEventHandler(kEventClicked, [s, icon](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    ++s->changes;
    // Odd clicks show the spinner and even ones the icon, so the first click always changes the
    // picture. The handler holds its own copy of the icon bytes because it outlives this function.
    s->changing->SetPicture(s->changes % 2 ? SpinnerGif() : icon, {.transitionKind = kSlideLeft});
  });

  // The image list.
  Heading(g, w, 264, "图片列表（列表视图的行图标）", 430);
  s->rowImages.Create(16, 16);
  s->rowImages.AddPicture(icon);
  s->rowIcon = Add<DuiPictureBox>(g);
  // ImageList_GetIcon makes a new icon that the caller has to destroy. When it returns null, the
  // row picture is never created.
  if (HICON rowIcon = ImageList_GetIcon(s->rowImages.Handle(), 0, ILD_TRANSPARENT)) {
    s->rowIcon->CreateFromIcon(w, {.x = 430, .y = 292, .width = 16, .height = 16, .icon = rowIcon});
    DestroyIcon(rowIcon);  // the picture keeps its own copy
  }
  auto* rowText = Add<DuiLabel>(g);
  rowText->Create(w, {.x = 452, .y = 290, .width = 330, .height = 20, .text = "图片列表 16 × 16 的第 1 张（程序图标）",
                      .textColour = kWhiteText, .gradientMode = -1});
  s->mainImages.Create(77, 10);
  Gdiplus::Bitmap narrow(57, 22, PixelFormat32bppARGB);
  HBITMAP narrowBitmap = nullptr;
  // GetHBITMAP hands over a GDI bitmap that belongs to the caller, so it is deleted here once the
  // list has been given it.
  if (narrow.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &narrowBitmap) == Gdiplus::Ok) {
    s->mainImages.AddBitmap(narrowBitmap);
    DeleteObject(narrowBitmap);
  }
  auto* mainText = Add<DuiLabel>(g);
  // The size and count are read back from the list, so this label has to be built after the bitmap
  // was added.
  mainText->Create(w, {.x = 430, .y = 314, .width = 350, .height = 20,
                       .text = "主窗口的图片列表 " + std::to_string(s->mainImages.ImageWidth()) + " × " +
                               std::to_string(s->mainImages.ImageHeight()) + "，57 × 22 的位图加入 " +
                               std::to_string(s->mainImages.Count()) + " 张",
                       .textColour = kWhiteText, .gradientMode = -1});

  // The notification-area icon.
  Heading(g, w, 350, "托盘图标", 430);
  s->trayButton = Add<DuiButton>(g);
  s->trayButton->Create(w, {.x = 430, .y = 374, .width = 120, .height = 28, .caption = "添加托盘图标(&T)"});
  s->trayStatus = Add<DuiLabel>(g);
  s->trayStatus->Create(w, {.x = 558, .y = 378, .width = 224, .height = 20, .text = "未添加",
                            .textColour = kWhiteText, .gradientMode = -1});
  s->tray.SetMouseCallback([s](UINT message) {
    // Messages other than the two button releases leave `what` null and the status text as it was.
    const char* what = message == WM_LBUTTONUP ? "左键" : message == WM_RBUTTONUP ? "右键" : nullptr;
    if (what) s->trayStatus->Text(std::string("托盘图标：") + what);
  });
  s->trayButton->SetEventHandler(kEventClicked, [s](DuiControl*, DuiControl* c, int, WPARAM, LPARAM) {
    if (s->tray.Wanted()) {
      s->tray.Remove();
      s->trayButton->Caption("添加托盘图标(&T)");
      s->trayStatus->Text("已移除");
    } else {
      // The caption switches to removal whatever Add returns; only the status text tells the two
      // outcomes apart.
      const bool shown = s->tray.Add(c->Window(), nullptr, "Vellbrook 组件一览");
      s->trayButton->Caption("移除托盘图标(&T)");
      s->trayStatus->Text(shown ? "已添加" : "已添加（系统没有通知区域）");
    }
  });
  return state;
}

}  // namespace vb::gallery
