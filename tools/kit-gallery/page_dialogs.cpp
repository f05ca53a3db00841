/*
 * Builds buttons that open message boxes and masks over the gallery, and two pictures of window
 * skins below them. The click handlers run after the builder has returned, so they reach the page
 * state through a raw pointer and keep the last result, the mask and the hole window there. A mask
 * click goes in a fixed order: the hole window first if one is wanted, then the mask, then a
 * message box, and both are taken down when that box returns. The skin pictures are rendered once,
 * during the build, from short-lived windows.
 */
#include "tools/kit-gallery/page_dialogs.h"

#include "ui/controls/picture_box.h"
#include "ui/dialogs/blur_mask.h"
#include "ui/host/popup.h"
#include "ui/image.h"

namespace vb::gallery {
namespace {

// Results 0 to 6 index the table, so 3 gives "重试"; a value outside it, such as -1 or 7, comes back
// as digits.
std::string ResultName(int result) {
  static const char* const kNames[] = {"确认", "取消", "放弃", "重试", "忽略", "是", "否"};
  return result >= 0 && result < int(std::size(kNames)) ? kNames[result] : std::to_string(result);
}

// The small window a mask leaves uncovered: a kit window with a label,
// over the lower right of the gallery.
void ShowHole(DialogsPageState& s, HWND gallery) {
  RECT r{};
  GetWindowRect(gallery, &r);
  // The position is in screen coordinates: with the gallery's corner at (100, 50) the window opens
  // at (620, 350).
  s.hole = CreateKitWindow(gallery, "不被遮住的窗口",
                           {.x = r.left + 520, .y = r.top + 300, .width = 220, .height = 90, .style = WS_POPUP});
  if (!s.hole) return;
  // Host and label are kept in the page state because the window outlives this call; HideHole
  // releases them.
  s.holeHost = std::make_unique<DuiHostWindow>();
  s.holeHost->Attach(s.hole, {.skinColour = 0x00A86A2E, .flags = kFlagTitle, .windowAlpha = 240, .draggable = 0});
  s.holeLabel = std::make_unique<DuiLabel>();
  s.holeLabel->Create(s.hole, {.x = 14, .y = 36, .width = 192, .height = 40, .text = "遮罩在此留出一个洞",
                               .textColour = kWhiteText, .alignment = 1});
  ShowWindow(s.hole, SW_SHOWNOACTIVATE);
}

// A small picture for the skin samples: a warm band over a cool field with
// a white bar, so its edges show against the skin colour.
std::string SamplePicture() {
  Gdiplus::Bitmap picture(120, 64, PixelFormat32bppARGB);
  {
    // The block ends the Graphics before the bitmap is encoded, so no drawing on it is still
    // pending.
    Gdiplus::Graphics g(&picture);
    g.Clear(Gdiplus::Color(255, 40, 120, 200));
    Gdiplus::SolidBrush band(Gdiplus::Color(255, 240, 150, 40)), bar(Gdiplus::Color(255, 255, 255, 255));
    g.FillRectangle(&band, 0, 0, 120, 24);
    g.FillRectangle(&bar, 20, 36, 80, 10);
  }
  return EncodePng(picture);
}

// What a host paints for a skin picture centred in the window (layout 2),
// with or without soft edges: the skin of a hidden kit window, as a picture.
std::string SkinSample(bool softEdges) {
  HWND w = CreateKitWindow(nullptr, "", {.width = 200, .height = 110, .style = WS_POPUP});
  if (!w) return {};
  std::string bytes;
  {
    DuiHostWindow host;
    // If Attach fails, bytes stays empty and the caller gets an empty string, the same as when no
    // window could be made.
    if (host.Attach(w, {.skinPicture = SamplePicture(), .skinColour = 0x00A86A2E, .flags = 0, .windowAlpha = 255,
                        .pictureLayout = 2, .draggable = 0, .softEdges = softEdges ? 1 : 0})) {
      // Finishes batched GDI drawing before GDI+ reads the back buffer's pixels.
      GdiFlush();
      Gdiplus::Bitmap copy(host.width, host.height, PixelFormat32bppARGB);
      {
        Gdiplus::Graphics g(&copy);
        // Starting from full transparency keeps the back buffer's own alpha in the PNG, which the
        // soft edges depend on.
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        g.DrawImage(host.backBuffer.Bitmap(), 0, 0, host.width, host.height);
      }
      bytes = EncodePng(copy);
    }
    // Destroyed while host is still in scope, so messages sent during destruction do not meet a
    // host that is gone.
    DestroyWindow(w);
  }
  return bytes;
}

// Can be called again at no cost: after the first call the handle is null and both pointers are
// empty. The window goes first, then the label, then the host, so neither object is freed under a
// living window.
void HideHole(DialogsPageState& s) {
  if (s.hole && IsWindow(s.hole)) DestroyWindow(s.hole);
  s.hole = nullptr;
  s.holeLabel.reset();
  s.holeHost.reset();
}

}  // namespace

// Without this, the members would free the hole window's host and label while the window was still
// open.
DialogsPageState::~DialogsPageState() {
  RemoveMask();
  HideHole(*this);
}

// The order here decides each button's place in the grid and the index its click handler looks up,
// so a new entry needs no other code. Arguments left out keep the defaults of MessageBoxArgs.
std::vector<DialogSample> DialogSamples() {
  const std::string one = "一行提示文字";
  return {
      {"确认", one, {.kind = 0, .icon = kIconInformation}},
      {"确认 取消", "要继续吗？", {.kind = 1, .icon = kIconQuestion}},
      {"放弃 重试 忽略", "读取失败。", {.kind = 2, .icon = kIconError}},
      {"是 否 取消", "保存修改吗？", {.kind = 3, .icon = kIconQuestion, .defaultButton = 3}},
      {"是 否", "覆盖已有的文件吗？", {.kind = 4, .icon = kIconWarning}},
      {"重试 取消", "网络不通。", {.kind = 5, .icon = kIconWarning}},
      {"无按钮", "按 Esc 或标题栏的关闭按钮关闭", {.kind = 7}},
      {"无图标", one, {}},
      {"错误", "出错了。", {.icon = kIconError, .messageBoxButtons = true}},
      {"警告", "请注意。", {.icon = kIconWarning, .messageBoxButtons = true}},
      {"问题", "是这样吗？", {.icon = kIconQuestion, .messageBoxButtons = true}},
      {"信息", "告诉你一件事。", {.icon = kIconInformation, .messageBoxButtons = true}},
      {"完成", "已经完成。", {.icon = kIconCheck, .messageBoxButtons = true}},
      {"通知样式", "主营业务数据更新完毕！", NoticeStyle()},
      {"长文字", "这一行提示文字很长很长，比消息框原本的文字区域宽得多，所以消息框跟着变宽", NoticeStyle()},
      {"多行文字", "第一行\n第二行\n第三行\n第四行", NoticeStyle()},
  };
}

std::unique_ptr<PageState> BuildDialogsPage(Gallery& g, HWND w) {
  auto state = std::make_unique<DialogsPageState>();
  // Moving the unique_ptr out on return does not move the object, so the handlers' pointer holds
  // for as long as the caller keeps the state.
  DialogsPageState* s = state.get();

  Heading(g, w, 44, "消息框：按钮组、图标、通知样式与随文字变大");
  const std::vector<DialogSample> samples = DialogSamples();
  for (size_t i = 0; i < samples.size(); ++i) {
    auto* b = Add<DuiButton>(g);
    // Six buttons to a row: index 7 lands in column 1 of row 1, at (146, 108). Three rows hold 18
    // samples; a fourth would start at 184 and run into the result label at 186.
    const float x = 18.0f + float(i % 6) * 128, y = 70.0f + float(i / 6) * 38;
    b->Create(w, {.x = x, .y = y, .width = 120, .height = 30, .caption = samples[i].caption});
    b->SetEventHandler(kEventClicked, [s, w, i](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
      // Looked up afresh by index, since the builder's own list is gone by the time of a click.
      const DialogSample sample = DialogSamples()[i];
      s->lastResult = DuiMessageBox(w, sample.text, sample.args);
      s->result->Text("上一个消息框返回 " + std::to_string(s->lastResult) + "（" + ResultName(s->lastResult) + "）");
    });
    s->boxButtons.push_back(b);
  }
  s->result = Add<DuiLabel>(g);
  s->result->Create(w, {.x = 18, .y = 186, .width = 500, .height = 24, .text = "还没有打开消息框",
                        .textColour = kWhiteText, .gradientMode = -1});

  Heading(g, w, 230, "遮罩：变暗、模糊、着色（关闭其上的消息框即移除）");
  const struct {
    const char* caption;
    MaskArgs args;
    bool hole;
  } masks[] = {
      {"变暗", {}, false},
      {"模糊", {.blur = true, .alpha = 60}, false},
      {"着色", {.colour = 0x00C07020, .alpha = 120}, false},
      {"分层着色", {.layered = true, .colour = 0x00202080, .alpha = 110}, false},
      {"留出小窗口", {}, true},
  };
  for (size_t i = 0; i < std::size(masks); ++i) {
    auto* b = Add<DuiButton>(g);
    b->Create(w, {.x = 18.0f + float(i) * 128, .y = 256, .width = 120, .height = 30, .caption = masks[i].caption});
    // Copied out because the masks array ends with the builder, while the handler lives on.
    const MaskArgs args = masks[i].args;
    const bool withHole = masks[i].hole;
    b->SetEventHandler(kEventClicked, [s, w, args, withHole](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
      MaskArgs a = args;
      if (withHole) {
        // Has to come before ShowMask, which takes the hole's window handle in its arguments.
        ShowHole(*s, w);
        a.hole = s->hole;
      }
      s->lastMask = ShowMask(w, a);
      // The mask was shown after the hole window, so the hole is raised again, without moving,
      // resizing or activating it.
      if (s->hole) SetWindowPos(s->hole, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      MessageBoxArgs box = NoticeStyle();
      box.centreOnOwner = true;
      DuiMessageBox(w, "遮罩已盖在一览窗口上。\n点“确认”移除它。", box);
      RemoveMask();
      HideHole(*s);
    });
    s->maskButtons.push_back(b);
  }
  auto* note = Add<DuiLabel>(g);
  note->Create(w, {.x = 18, .y = 296, .width = 760, .height = 60,
                   .text = "变暗：冻结的画面盖上 150 的黑色；模糊：缩小到四分之一再放大；着色：换成别的颜色；\n"
                           "分层着色：一层半透明的颜色，下面的窗口照常显示、照常点击；留出小窗口：遮罩上开一个洞。",
                   .textColour = kWhiteText, .gradientMode = -1, .wordWrap = 1});

  Heading(g, w, 362, "窗口皮肤图片居中（布局 2）：硬边与软边");
  float x = 18;
  for (bool soft : {false, true}) {
    auto* sample = Add<DuiPictureBox>(g);
    // The box has the size of the window SkinSample creates, 200 by 110; change the two together.
    sample->Create(w, {.x = x, .y = 386, .width = 200, .height = 110, .picture = SkinSample(soft),
                       .drawMode = kPictureTopLeft});
    auto* caption = Add<DuiLabel>(g);
    caption->Create(w, {.x = x + 208, .y = 430, .width = 150, .height = 20, .text = soft ? "软边" : "硬边",
                        .textColour = kWhiteText, .gradientMode = -1});
    s->skinSamples.push_back(sample);
    // The hard sample stands at 18 and the soft one at 398, each with its caption 208 further
    // right.
    x += 380;
  }
  return state;
}

}  // namespace vb::gallery
