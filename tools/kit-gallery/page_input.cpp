#include "tools/kit-gallery/page_input.h"

#include <string>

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
  return state;
}

}  // namespace vb::gallery
