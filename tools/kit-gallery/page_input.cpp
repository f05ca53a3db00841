/*
 * Lays out a menu button, five pairs of edit boxes and three combo boxes, and ties them to the
 * gallery's status line. The menu is filled once here and only popped up on a click; a choice from
 * it is also counted and remembered in the page state. The handlers run after the builder has
 * returned and hold the gallery by reference and the state by raw pointer, so both must outlive
 * the controls and the menu. The first combo box also switches the second on and off.
 */
#include "tools/kit-gallery/page_input.h"

#include <string>

#include "ui/drawing.h"

namespace vb::gallery {

std::unique_ptr<PageState> BuildInputPage(Gallery& g, HWND w) {
  auto state = std::make_unique<InputPageState>();
  InputPageState* s = state.get();

  Heading(g, w, 40, "弹出菜单（分隔线、禁用项、选中项、快捷键、子菜单）");
  DuiPopupMenu& m = s->menu;
  auto chosen = [&g, s](const char* what) {
    // The routine stores the pointer and not a copy of the text, so what must point to text that
    // lasts as long as the menu, as the literals below do.
    return [&g, s, what] {
      ++s->menuChoices;
      s->lastChoice = what;
      SetStatus(g, std::string("菜单：") + what);
    };
  };
  m.AddItem("显示窗口(&S)", {.routine = chosen("显示窗口")});
  m.AddItem("自动刷新(&R)", {.state = kItemChecked, .routine = chosen("自动刷新")});
  s->sizes->AddItem("小(&S)", {.routine = chosen("字号：小")});
  s->sizes->AddItem("中(&M)", {.state = kItemChecked, .routine = chosen("字号：中")});
  s->sizes->AddItem("大(&L)", {.routine = chosen("字号：大")});
  // Must stay the third item: the program's --open-menu shot gets here with three Down keys and
  // opens the submenu with Right.
  m.AddItem("字号(&F)", {.kind = kItemSubmenu, .submenu = s->sizes});
  m.AddItem("", {.kind = kItemSeparator});
  // It has a routine like the others, so a choice of this item would show in the status line and
  // in the count.
  m.AddItem("暂不可用(&D)", {.state = kItemDisabled, .routine = chosen("暂不可用")});
  m.AddItem("退出(&X)", {.routine = chosen("退出")});
  s->menuButton = Add<DuiButton>(g);
  s->menuButton->Create(w, {.x = 18, .y = 64, .width = 110, .height = 28, .caption = "打开菜单(&M)"});
  s->menuButton->Tooltip("点击后在按钮旁打开菜单；菜单里按 X 选择“退出”");
  s->menuButton->SetEventHandler(kEventClicked, [s](DuiControl*, DuiControl* c, int, WPARAM, LPARAM) {
    // At the button's lower left corner.
    POINT at{int(c->rect.X), int(c->rect.Y + c->rect.Height)};
    // The rect is in client coordinates: a button at (18, 64) and 28 high gives (18, 92), which is
    // turned into a screen position for the popup.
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
  // Inside this loop m is a row of the mode table and hides the menu reference of the same name.
  // Columns are 154 apart and 148 wide, so the fifth starts at 634 and ends at 782.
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
      // The handler is given the box that changed, so the same code serves both boxes and needs no
      // pointer to either.
      box->SetChangedHandler([&g](DuiControl*, DuiEditBox* b) { SetStatus(g, "编辑框：" + b->Text()); });
    }
    s->singleLine.push_back(single);
    s->multiLine.push_back(multi);
    x += 154;
  }

  Heading(g, w, 288, "组合框：数据类型、数据编号（第一类时禁用）、可编辑");
  s->kinds = Add<DuiComboBox>(g);
  s->kinds->Create(w, {.x = 18, .y = 312, .width = 170, .height = 24,
                       .items = {"同花顺 - 主营概念", "同花顺 - 主营业务", "同花顺 - 概念题材", "东  财 - 主控成本"}});
  std::vector<std::string> numbers;
  for (int i = 1; i <= 20; ++i) numbers.push_back(std::to_string(i));
  s->numbers = Add<DuiComboBox>(g);
  s->numbers->Create(w, {.x = 196, .y = 312, .width = 80, .height = 24, .items = numbers});
  // Stays disabled until the first selection change in kinds, whose handler then sets it from the
  // new index.
  s->numbers->Disabled(1);
  s->kinds->OnSelectionChanged([&g, s](int index) {
    s->numbers->Disabled(index == 1 ? 1 : 0);
    SetStatus(g, "数据类型：" + s->kinds->Text());
  });
  s->numbers->OnSelectionChanged([&g, s](int) { SetStatus(g, "数据编号：" + s->numbers->Text()); });
  s->editable = Add<DuiComboBox>(g);
  // Items and values run side by side, "200" with 200, so keep their order and length the same.
  s->editable->Create(w, {.x = 284, .y = 312, .width = 150, .height = 24, .items = {"100", "200", "300"},
                          .values = std::vector<int>{100, 200, 300}, .editable = 1});
  s->editable->EditInputMode(kEditInteger);
  s->editable->OnSelectionChanged([&g, s](int) { SetStatus(g, "可编辑组合框：" + s->editable->Text()); });
  return state;
}

}  // namespace vb::gallery
