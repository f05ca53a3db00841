// The gallery's pages in tab order. A page is built by its own file
// (page_*.cpp) and added here with one line.
#include "tools/kit-gallery/gallery.h"
#include "tools/kit-gallery/page_input.h"
#include "tools/kit-gallery/page_scroll.h"
#include "tools/kit-gallery/page_list.h"
#include "tools/kit-gallery/page_dialogs.h"

namespace vb::gallery {

std::span<const PageEntry> Pages() {
  static const PageEntry pages[] = {
      {"按钮与标签", BuildBasicsPage},
      {"菜单与输入", BuildInputPage},
      {"滚动与进度", BuildScrollPage},
      {"列表", BuildListPage},
      {"消息框与遮罩", BuildDialogsPage},
  };
  return pages;
}

}  // namespace vb::gallery
