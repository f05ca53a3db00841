#include "tools/kit-gallery/page_input.h"

#include <string>

#include "ui/drawing.h"

namespace vb::gallery {

std::unique_ptr<PageState> BuildInputPage(Gallery& g, HWND w) {
  auto state = std::make_unique<InputPageState>();
  InputPageState* s = state.get();

  Heading(g, w, 40, "弹出菜单（分隔线、禁用项、选中项、快捷键）");
  DuiPopupMenu& m = s->menu;
  auto chosen = [&g, s](const char* what) {
    return [&g, s, what] {
      ++s->menuChoices;
      s->lastChoice = what;
      SetStatus(g, std::string("菜单：") + what);
    };
  };
  m.AddItem("显示窗口(&S)", {.routine = chosen("显示窗口")});
  m.AddItem("自动刷新(&R)", {.state = kItemChecked, .routine = chosen("自动刷新")});
  m.AddItem("", {.kind = kItemSeparator});
  m.AddItem("暂不可用(&D)", {.state = kItemDisabled, .routine = chosen("暂不可用")});
  m.AddItem("退出(&X)", {.routine = chosen("退出")});
  s->menuButton = Add<DuiButton>(g);
  s->menuButton->Create(w, {.x = 18, .y = 64, .width = 110, .height = 28, .caption = "打开菜单(&M)"});
  s->menuButton->Tooltip("点击后在按钮旁打开菜单；菜单里按 X 选择“退出”");
  s->menuButton->SetEventHandler(kEventClicked, [s](DuiControl*, DuiControl* c, int, WPARAM, LPARAM) {
    // At the button's lower left corner.
    POINT at{int(c->rect.X), int(c->rect.Y + c->rect.Height)};
    ClientToScreen(c->Window(), &at);
    s->menu.Popup(c->Window(), at.x, at.y);
  });

  // Edit boxes in every mode; the status line shows what was typed.
  const struct {
    int mode;
    const char* name;
    const char* text;
    const char* lines;
  } modes[] = {
      {kEditNormal, "常规", "可以输入中文 abc", "第一行\r\n第二行 second\r\n第三行"},
      {kEditReadOnly, "只读", "只读文本", "只读\r\n不能修改"},
      {kEditPassword, "密码", "secret", "密码\r\n两行"},
      {kEditInteger, "整数", "-12345", "10\r\n20\r\n30"},
      {kEditDecimal, "小数", "3.14", "1.5\r\n2.25"},
  };
  Heading(g, w, 104, "编辑框：常规、只读、密码、整数、小数（单行与多行）");
  float x = 18;
  for (const auto& m : modes) {
    auto* name = Add<DuiLabel>(g);
    name->Create(w, {.x = x, .y = 126, .width = 148, .height = 18, .text = m.name, .textColour = 0xFAFFFFFF,
                     .textEffect = kEffectHalo, .effectColour = ToArgb(0, 70)});
    auto* single = Add<DuiEditBox>(g);
    single->Create(w, {.x = x, .y = 146, .width = 148, .height = 24, .text = m.text, .inputMode = m.mode});
    auto* multi = Add<DuiEditBox>(g);
    multi->Create(w, {.x = x, .y = 178, .width = 148, .height = 96, .text = m.lines, .multiLine = 1,
                      .inputMode = m.mode});
    for (DuiEditBox* box : {single, multi}) {
      box->SetChangedHandler([&g](DuiControl*, DuiEditBox* b) { SetStatus(g, "编辑框：" + b->Text()); });
    }
    s->singleLine.push_back(single);
    s->multiLine.push_back(multi);
    x += 154;
  }
  return state;
}

}  // namespace vb::gallery
