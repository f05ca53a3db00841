// The gallery's pages in tab order. A page is built by its own file
// (page_*.cpp) and added here with one line.
#include "tools/kit-gallery/gallery.h"
#include "tools/kit-gallery/page_input.h"

namespace vb::gallery {

std::span<const PageEntry> Pages() {
  static const PageEntry pages[] = {
      {"按钮与标签", BuildBasicsPage},
      {"菜单与输入", BuildInputPage},
  };
  return pages;
}

}  // namespace vb::gallery
