/*
 * Holds the rows and columns of a scrolling list and turns mouse, wheel and key events into
 * scrolling, hot and selected rows, and callbacks. Changes to rows, columns, icons or size follow
 * one path: measure (Layout, RowsHeight, ComputeTotalWidth), settle bars and scroll range
 * (UpdateBars), then mark what is stale. Hardly anything is drawn at once; calls leave marks in
 * dirty_ and ask for a frame. Rows and columns count from 1, and 0 means none. The scroll offsets
 * are zero or negative and are added to content positions.
 */
#include "ui/controls/list_view.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/controls/list_text_painter.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// UpdateBars takes this thickness off inner_ and PlaceScrollBars gives it to the bars, so both
// must keep using the same value.
constexpr int kBarThickness = 10;

// Lowers the text in place after widening it, so FindText can compare without regard to case. The
// call takes a length, so no terminator is needed.
std::wstring Lower(std::string_view text) {
  std::wstring wide = ToWide(text);
  if (!wide.empty()) CharLowerBuffW(wide.data(), DWORD(wide.size()));
  return wide;
}

}  // namespace

DuiListView::DuiListView() : dirty_(std::make_unique<DirtyState>()), text_(std::make_unique<ListTextPainter>()) {}

DuiListView::~DuiListView() { Destroy(); }

// Calling it on a created list just returns the handle and ignores the new arguments. Otherwise
// Reset runs before any setting is stored, because it drops the font, formats and callbacks;
// callbacks therefore have to be set after Create. When the base control cannot be made, a second
// Reset releases the font and formats built here.
ControlHandle DuiListView::Create(ControlParent parent, const ListViewCreateArgs& a) {
  if (Created()) return handle;
  Reset();
  viewMode_ = std::clamp(a.viewMode.value_or(kListReport), 0, 2);
  iconLayout_ = viewMode_ == kListIcon ? 6 : 4;
  // Only the report view can have a header, so the other modes force it hidden and Layout then
  // gives it no height.
  headerHidden_ = viewMode_ == kListReport ? (a.headerHidden.value_or(0) ? 1 : 0) : 1;
  gridFlags_ = viewMode_ == kListReport ? a.gridFlags.value_or(kGridRows | kGridColumns) : 0;
  singleSelect_ = a.singleSelect.value_or(1) ? 1 : 0;
  checkBoxes_ = viewMode_ == kListReport && a.checkBoxes ? 1 : 0;
  textColour_ = a.textColour.value_or(ToArgb(0, 210));
  hotText_ = a.hotTextColour;
  selectedText_ = a.selectedTextColour;
  hotBackground_ = a.hotBackground;
  selectedBackground_ = a.selectedBackground;
  backgroundColour_ = a.background.value_or(ToArgb(0xFFFFFF, 210));
  headerText_ = a.headerTextColour;
  border_ = a.border.value_or(ToArgb(0, 80));
  // A single font argument is enough for an own font; the missing ones come from the kit's default
  // face, 12 pixels and plain style.
  if (a.fontFace || a.fontSize || a.fontStyle) {
    ownFont_ = MakeFont(a.fontFace ? *a.fontFace : FontFace(Kit().DefaultFont.get()), a.fontSize.value_or(12),
                        a.fontStyle.value_or(0));
  }
  // The index is the alignment code itself, which is what lets FormatFor look a format up
  // directly.
  for (int i = 0; i < 3; ++i) {
    formats_[i] = MakeStringFormat({.flags = Gdiplus::StringFormatFlagsNoWrap |
                                             Gdiplus::StringFormatFlagsMeasureTrailingSpaces,
                                    .alignment = i,
                                    .trimming = int(Gdiplus::StringTrimmingEllipsisCharacter),
                                    .hotkeyPrefix = int(Gdiplus::HotkeyPrefixNone)});
  }
  const ControlHandle result = DuiControl::Create(
      parent,
      {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeListView, .visible = a.visible.value_or(1)});
  if (!result) Reset();
  return result;
}

// Brings the list back to having no columns, rows or callbacks. The image lists are only
// forgotten, not destroyed, so whoever made them still has to free them.
void DuiListView::Reset() {
  ownFont_.reset();
  for (auto& f : formats_) f.reset();
  columns_.clear();
  columns_.shrink_to_fit();
  rows_.clear();
  rows_.shrink_to_fit();
  selection_.clear();
  selectedRow_ = hotRow_ = hotColumn_ = 0;
  hotTrack_ = 0;
  firstIcons_ = headerIcons_ = rowIcons_ = nullptr;
  onRowClick_ = onRowRightClick_ = onRowPressed_ = onCheckChanged_ = nullptr;
  scrollX_ = scrollY_ = 0;
  contentHeight_ = totalWidth_ = 0;
  firstVisible_ = lastVisible_ = 0;
  vShown_ = hShown_ = false;
  vMax_ = hMax_ = 0;
  background_.Reset();
  headerSurface_.Reset();
  rowsSurface_.Reset();
  tooltipText_.clear();
  *dirty_ = DirtyState{};
}

void DuiListView::ReleaseFont() { ownFont_.reset(); }

// An alignment outside 0 to 2 takes the nearest valid format, so the index never leaves the array.
const Gdiplus::StringFormat* DuiListView::FormatFor(int alignment) const {
  return formats_[std::clamp(alignment, 0, 2)].get();
}

// Gives 0 for a null list or a failed query, and the layout reads 0 as having no icons.
int DuiListView::IconWidth(HIMAGELIST list) const {
  int w = 0, h = 0;
  return list && ImageList_GetIconSize(list, &w, &h) ? w : 0;
}

int DuiListView::IconHeight(HIMAGELIST list) const {
  int w = 0, h = 0;
  return list && ImageList_GetIconSize(list, &w, &h) ? h : 0;
}

// --- layout -----------------------------------------------------------------

void DuiListView::Layout() {
  // The font height comes from the control's graphics if there is one, else it is taken at 96 dpi,
  // and 12 stands in when there is no font. A height of 13.8 gives a text row of 13 + 3 = 16.
  const Gdiplus::Font* font = Font();
  const float f = font ? (graphics ? font->GetHeight(graphics) : font->GetHeight(96.0f)) : 12.0f;
  int rh = int(f) + 3;
  textRowHeight_ = rh;
  lineHeight_ = 0;
  if (font && graphics) {
    Gdiplus::RectF box;
    graphics->MeasureString(L"Ag", 2, font, Gdiplus::PointF(0, 0), FormatFor(0), &box);
    lineHeight_ = box.Height;
  }
  // Without a font or graphics, or when measuring gave nothing, the plain font height serves as
  // the line height.
  if (lineHeight_ <= 0) lineHeight_ = f;
  // The GDI copy of the font is made for the current scale, so Layout has to run again after a
  // change of font or display scale.
  text_->SetFont(font, graphics, Scale());

  outer_ = Gdiplus::RectF(2, 2, rect.Width - 4, rect.Height - 4);
  header_ = body_ = outer_;
  headerHeight_ = 0;
  if (!headerHidden_) {
    const int i = IconHeight(headerIcons_);
    // The taller of text and icon sets the header height, plus 6. With a text row of 16, no icons
    // give 22 and 24-pixel icons give 30.
    headerHeight_ = (i == 0 || rh > i) ? rh + 6 : i + 6;
  }
  header_.Height = float(headerHeight_);
  body_.Y += float(headerHeight_);
  body_.Height -= float(headerHeight_);
  // inner_ starts as the whole body; UpdateBars later takes the bars off it.
  inner_ = body_;

  const int j = IconHeight(rowIcons_);
  if (viewMode_ == kListIcon) {
    // Text row 16 and icon 32 give tiles 56 high and 76 wide, so an inner width of 400 holds 5 per
    // line. At least one tile per line is kept because perLine_ is used as a divisor.
    rowHeight_ = rh + j + 8;
    cellWidth_ = rowHeight_ + 20;
    perLine_ = std::max(1, int(inner_.Width) / std::max(1, cellWidth_));
  } else {
    // An icon as tall as the text row already counts as the taller one: with a text row of 16, a
    // 16-pixel icon gives 22, while no icon gives 19.
    rowHeight_ = (j != 0 && j >= rh) ? j + 6 : rh + 3;
  }
  // RowAtOffset divides by the row height, and the loop in UpdateVisibleRows only ends because
  // each step moves down, so it must stay above zero.
  rowHeight_ = std::max(1, rowHeight_);
  LayoutHook(outer_, body_, header_);
}

// Columns wider than the body get 12 extra pixels; narrower ones are widened to the body so rows
// span it. In a body of 400, columns adding up to 500 give 512 and columns adding up to 300 give
// 400.
void DuiListView::ComputeTotalWidth() {
  if (viewMode_ == kListReport) {
    int sum = 0;
    for (const Column& c : columns_) sum += c.width;
    totalWidth_ = float(sum) > body_.Width ? sum + 12 : int(body_.Width);
  } else {
    totalWidth_ = int(inner_.Width);
  }
}

// Starts from body_ each time, so repeated calls do not shrink inner_ twice. The horizontal bar is
// decided first because it costs height: content of 395 fits a body of 400, but not the 390 left
// above a horizontal bar, so the vertical bar appears too. contentHeight_ and totalWidth_ must be
// current before the call.
void DuiListView::UpdateBars() {
  const bool wasV = vShown_, wasH = hShown_;
  inner_ = body_;
  hShown_ = viewMode_ == kListReport && float(totalWidth_) > body_.Width;
  if (hShown_) inner_.Height -= kBarThickness;
  vShown_ = float(contentHeight_) > inner_.Height;
  if (vShown_) inner_.Width -= kBarThickness;
  // Outside the report view nothing scrolls sideways, so the width simply follows what the
  // vertical bar leaves.
  if (viewMode_ != kListReport) totalWidth_ = int(inner_.Width);
  vMax_ = std::max(0, contentHeight_ - int(inner_.Height));
  // A total width of 512 in an inner width of 390 can scroll by 512 - 390 - 2 = 120.
  hMax_ = std::max(0, totalWidth_ - int(inner_.Width) - 2);
  // When content shrinks or the control grows, the old offset may lie past the new end; the clamp
  // pulls it back, and a hidden bar means no offset. This has to come before UpdateVisibleRows,
  // which reads scrollY_.
  scrollY_ = vShown_ ? std::clamp(scrollY_, -vMax_, 0) : 0;
  scrollX_ = hShown_ ? std::clamp(scrollX_, -hMax_, 0) : 0;
  UpdateVisibleRows();
  if (wasV != vShown_ || wasH != hShown_) MarkComposite();
  dirty_->bars = true;
}

// The last line of tiles may be partly filled, so the division rounds up: 11 rows at 5 per line
// make 3 lines.
int DuiListView::RowsHeight() const {
  const int lines = viewMode_ == kListIcon ? (RowCount() + perLine_ - 1) / perLine_ : RowCount();
  return lines * rowHeight_;
}

// Takes an offset from the top of the content and gives the first row of the line there. With rows
// 19 high, offset 40 is on the third line: row 3, or row 11 with 5 tiles per line. The result is
// not limited to RowCount.
int DuiListView::RowAtOffset(float y) const {
  if (y <= 0) return 1;
  const int line = int(y / float(rowHeight_));
  return viewMode_ == kListIcon ? line * perLine_ + 1 : line + 1;
}

// The top includes the vertical scroll offset, but the left edge leaves out the horizontal one, so
// callers must account for scrollX_ themselves, as HitTest does. With 5 tiles per line, row 7 sits
// on the second line in the second column.
Gdiplus::RectF DuiListView::RowRect(int r) const {
  if (viewMode_ == kListIcon) {
    const int line = (r - 1) / perLine_, column = (r - 1) % perLine_;
    return Gdiplus::RectF(float(column * cellWidth_), float(line * rowHeight_ + scrollY_), float(cellWidth_),
                          float(rowHeight_));
  }
  const float w = viewMode_ == kListReport ? float(totalWidth_) : inner_.Width;
  return Gdiplus::RectF(0, float((r - 1) * rowHeight_ + scrollY_), w, float(rowHeight_));
}

// Finds the range of rows that show at least partly. With an inner height of 100 and rows 19 high,
// row 6 starts at 95 and counts, row 7 at 114 does not.
void DuiListView::UpdateVisibleRows() {
  firstVisible_ = RowAtOffset(float(-scrollY_));
  int last = firstVisible_;
  const int step = viewMode_ == kListIcon ? perLine_ : 1;
  while (RowRect(last).Y < inner_.Height) last += step;
  // The loop stops on the first row of the first hidden line, so one less is the last row of the
  // line before it. This can exceed RowCount in a short list, and users of the range must cap it.
  lastVisible_ = last - 1;
}

// The bars begin hidden at a token size; PlaceScrollBars gives them their place and SyncBars
// decides whether they show.
void DuiListView::CreateScrollBars() {
  hbar_ = std::make_unique<DuiScrollBar>();
  vbar_ = std::make_unique<DuiScrollBar>();
  hbar_->Create(this, {.x = rect.X, .y = rect.Y, .width = 10, .height = 10, .step = 5,
                       .orientation = kScrollHorizontal, .focusable = 0, .visible = 0});
  vbar_->Create(this, {.x = rect.X, .y = rect.Y, .width = 10, .height = 10, .orientation = kScrollVertical,
                       .focusable = 0, .visible = 0});
  // Bar positions grow from 0 while the offset falls from 0, hence the sign change. The bars need
  // no mark here, as the bar itself reported the position.
  hbar_->SetHandler([this](DuiControl*, DuiScrollBar*, int position) {
    scrollX_ = -std::clamp(position, 0, hMax_);
    MarkComposite();
    RequestFrame();
  });
  vbar_->SetHandler([this](DuiControl*, DuiScrollBar*, int position) {
    scrollY_ = -std::clamp(position, 0, vMax_);
    // Only vertical scrolling changes which rows are in view, so the horizontal handler has no
    // such call.
    UpdateVisibleRows();
    RequestFrame();
  });
}

// Places the bars along the body's edges, in the coordinates of rect. The horizontal bar leaves
// the corner free when the content is taller than the body: in a body of 400 it is 388 wide,
// otherwise 398. Widths and heights never drop below 1 in a tiny control.
void DuiListView::PlaceScrollBars() {
  if (!hbar_ || !vbar_) return;
  const float v = float(contentHeight_) > body_.Height ? float(kBarThickness) : 0.0f;
  hbar_->Move({.x = rect.X + body_.X + 1, .y = rect.Y + body_.Y + body_.Height - kBarThickness,
               .width = std::max(1.0f, body_.Width - v - 2), .height = float(kBarThickness)});
  vbar_->Move({.x = rect.X + body_.X + body_.Width - kBarThickness, .y = rect.Y + body_.Y + 1,
               .width = float(kBarThickness), .height = std::max(1.0f, body_.Height - 2)});
}

// Brings the bar controls in line with the computed range and offset. UpdateBars and ScrollTo only
// set the mark, so several changes cost one adjustment.
void DuiListView::SyncBars() {
  if (!dirty_->bars) return;
  // Cleared before the bars are touched, so a mark set during the adjustment is kept for the next
  // call.
  dirty_->bars = false;
  if (!hbar_ || !vbar_ || !hbar_->Created() || !vbar_->Created()) return;
  PlaceScrollBars();
  if (vShown_) {
    if (vbar_->Maximum() != vMax_) vbar_->Maximum(vMax_);
    if (vbar_->Position() != -scrollY_) vbar_->Position(-scrollY_);
  }
  if (hShown_) {
    if (hbar_->Maximum() != hMax_) hbar_->Maximum(hMax_);
    if (hbar_->Position() != -scrollX_) hbar_->Position(-scrollX_);
  }
  vbar_->Visible(vShown_ ? 1 : 0);
  hbar_->Visible(hShown_ ? 1 : 0);
}

// --- events -------------------------------------------------------------------

LRESULT DuiListView::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  // Any answer other than -1 from the hook ends the event here, before the list's own handling.
  const LRESULT first = PreEvent(code, wParam, lParam);
  if (first != -1) return first;
  switch (code) {
    // The order matters: Layout gives the body that the width and bar calculations read, and the
    // surfaces are built once those sizes stand.
    case kEventCreated:
      Layout();
      CreateScrollBars();
      ComputeTotalWidth();
      UpdateBars();
      BuildBackground();
      BuildHeader(true);
      EnsureRowsSurface();
      PlaceScrollBars();
      break;
    case kEventDestroyed: Reset(); break;
    case kEventPaint:
      if (!(builtScale_ == Scale())) {
        // The window moved to a display of another scale: the cached
        // surfaces and the text font are made again for it.
        Layout();
        BuildBackground();
        BuildHeader(true);
        EnsureRowsSurface();
      }
      dirty_->allRows = true;
      dirty_->composeAll = true;
      dirty_->bars = true;
      Flush();
      break;
    case kEventResized:
      Layout();
      ComputeTotalWidth();
      UpdateBars();
      ComputeTotalWidth();
      BuildBackground();
      BuildHeader(true);
      EnsureRowsSurface();
      PlaceScrollBars();
      MarkAllRows();
      break;
    case WM_MOUSEMOVE: OnMouseMove(lParam); break;
    case WM_LBUTTONDOWN: OnButtonDown(false, wParam, lParam); break;
    case WM_RBUTTONDOWN: OnButtonDown(true, wParam, lParam); break;
    case WM_LBUTTONUP: OnButtonUp(false, lParam); break;
    case WM_RBUTTONUP: OnButtonUp(true, lParam); break;
    case kEventMouseLeave: LeaveHot(); break;
    case WM_KEYDOWN:
      // GetKeyState is negative while the key is down, so combinations with Ctrl are left alone. A
      // key that OnKey used answers 0, other keys go on to -1.
      if (GetKeyState(VK_CONTROL) >= 0 && OnKey(int(wParam))) return 0;
      break;
    case kEventFocusGained:
    case kEventFocusLost:
      MarkRow(selectedRow_);
      MarkComposite();  // the focus mark
      break;
    case WM_MOUSEWHEEL: {
      if (!vShown_) break;
      // Only the direction of the wheel counts, not the size of its delta. With rows 19 high in
      // the report view and an offset of 38, one notch down asks for 38 + 57 = 95; ScrollTo keeps
      // it in range.
      const int step = (viewMode_ == kListReport ? 3 : 1) * rowHeight_;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      ScrollTo(delta < 0 ? -scrollY_ + step : -scrollY_ - step);
      break;
    }
    case kListRowChanged: {
      const int r = int(wParam);
      // A zero lParam means only this row changed its look. Otherwise the rows from r on are
      // redrawn, and if that reports false for a row above the view, the visible rows have shifted
      // and all are marked.
      if (lParam == 0) MarkRow(r);
      else if (!RedrawRowsFrom(r) && r < firstVisible_) MarkAllRows();
      break;
    }
    case kListCleared:
      UpdateBars();
      MarkAllRows();
      break;
    case kListScrollTo: ScrollTo(int(wParam)); break;
    case kListContentHeight: ContentHeightChanged(); break;
    case kListColumnsChanged: ColumnsChanged(); break;
    case kEventOpacityChanged:
      if (hbar_ && hbar_->Created()) hbar_->Opacity(int(lParam));
      if (vbar_ && vbar_->Created()) vbar_->Opacity(int(lParam));
      break;
    case kEventSkinRepainted:
      if (singleSelect_) MarkRow(selectedRow_);
      else MarkAllRows();
      break;
    default: break;
  }
  return -1;
}

// The caller must have stored the new contentHeight_ already.
void DuiListView::ContentHeightChanged() {
  UpdateBars();
  RequestFrame();
}

// The total width decides the horizontal bar, so it is computed before UpdateBars; header and rows
// surface follow once the sizes are settled.
void DuiListView::ColumnsChanged() {
  ComputeTotalWidth();
  UpdateBars();
  BuildHeader(false);
  EnsureRowsSurface();
  // A column change moves cells within every row: the drawn rows are
  // stale even when only the header was asked for.
  MarkAllRows();
}

// --- columns ------------------------------------------------------------------

void DuiListView::InsertColumn(int position, std::string_view title, const ColumnArgs& a) {
  const int count = ColumnCount();
  // Position 0 appends; a position beyond one past the last column is ignored.
  int at = position == 0 ? count + 1 : position;
  if (at < 1 || at > count + 1) return;
  Column c;
  c.title = std::string(title);
  c.width = std::max(0, a.width.value_or(50));
  // The first column of an empty list is near-aligned whatever the argument says.
  c.alignment = count > 0 ? std::clamp(a.alignment.value_or(0), 0, 2) : 0;
  c.icon = a.icon.value_or(-1);
  columns_.insert(columns_.begin() + (at - 1), std::move(c));
  // Each stored row must have exactly one cell per column, since CellAt indexes without checking.
  // With a cell source the rows hold no cells, so there is nothing to insert.
  if (!source_) {
    for (Row& row : rows_) row.cells.insert(row.cells.begin() + (at - 1), Cell{std::string(), 0});
  }
  ColumnsChanged();
}

void DuiListView::RemoveColumn(int column) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_.erase(columns_.begin() + (column - 1));
  if (!source_) {
    for (Row& row : rows_) row.cells.erase(row.cells.begin() + (column - 1));
  }
  ColumnsChanged();
}

std::string DuiListView::ColumnTitle(int column) const {
  return IsValidCell(0, false, column, true) ? columns_[size_t(column - 1)].title : std::string();
}

void DuiListView::SetColumnTitle(int column, std::string_view title) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_[size_t(column - 1)].title = std::string(title);
  BuildHeader(false);
}

int DuiListView::ColumnWidth(int column) const {
  return IsValidCell(0, false, column, true) ? columns_[size_t(column - 1)].width : 0;
}

void DuiListView::SetColumnWidth(int column, int width) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_[size_t(column - 1)].width = std::max(0, width);
  ColumnsChanged();
}

int DuiListView::ColumnIcon(int column) const {
  return IsValidCell(0, false, column, true) ? columns_[size_t(column - 1)].icon : -1;
}

void DuiListView::SetColumnIcon(int column, int icon) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_[size_t(column - 1)].icon = icon;
  BuildHeader(false);
}

// Returns zero bytes only, no cell contents; the size follows from the counts. Three columns and
// ten rows give (2 * 8 + 36) * 10 = 520 bytes.
std::string DuiListView::DataBlock() const {
  if (viewMode_ != kListReport || columns_.empty()) return {};
  return std::string(size_t((ColumnCount() - 1) * 8 + 36) * size_t(RowCount()), '\0');
}

// --- rows ---------------------------------------------------------------------

bool DuiListView::IsValidCell(int row, bool checkRow, int column, bool checkColumn) const {
  // The two flags choose which index is checked, so an unchecked one may hold anything. In an
  // empty list every checked row fails, and 0 is never valid.
  if (checkRow && (row < 1 || row > RowCount())) return false;
  if (checkColumn && (column < 1 || column > ColumnCount())) return false;
  return true;
}

// Returns the row's position, or 0 when there are no columns, since the text goes into the first
// cell. A missing or out-of-range position appends. With a cell source the text and icon arguments
// are not stored.
int DuiListView::AddRow(const AddRowArgs& a) {
  if (columns_.empty()) return 0;
  const int count = RowCount();
  const int at = (a.position && *a.position >= 1 && *a.position <= count + 1) ? *a.position : count + 1;
  Row row;
  if (!source_) {
    row.cells.resize(columns_.size());
    row.cells[0].text = a.text;
    row.cells[0].icon = a.icon.value_or(-1);
  }
  row.value = a.value;
  row.indent = a.indent;
  row.colour = a.colour.value_or(textColour_);
  if (at == count + 1) rows_.push_back(std::move(row));
  else rows_.insert(rows_.begin() + (at - 1), std::move(row));
  if (at <= count) {
    // The selection holds row numbers, so those at or after the new row move up by one: inserting
    // at 2 turns 1, 3 into 1, 4.
    for (int& s : selection_) s += s >= at ? 1 : 0;
    if (selectedRow_ >= at) ++selectedRow_;
    if (hotRow_ >= at) ++hotRow_;
  }
  contentHeight_ = RowsHeight();
  ContentHeightChanged();
  if (a.redraw && !RedrawRowsFrom(at) && at < firstVisible_ && at <= count) MarkAllRows();
  return at;
}

bool DuiListView::RemoveRow(int r) {
  if (!IsValidCell(r, true, 0, false)) return false;
  // The removed row leaves the selection before the later numbers move down; otherwise its number
  // would come to mean the next row. Removing 3 from 2, 3, 5 leaves 2, 4.
  auto it = std::find(selection_.begin(), selection_.end(), r);
  if (it != selection_.end()) selection_.erase(it);
  for (int& s : selection_) s -= s > r ? 1 : 0;
  if (selectedRow_ == r) selectedRow_ = 0;
  else if (selectedRow_ > r) --selectedRow_;
  if (hotRow_ == r) hotRow_ = 0;
  else if (hotRow_ > r) --hotRow_;
  rows_.erase(rows_.begin() + (r - 1));
  contentHeight_ = RowsHeight();
  ContentHeightChanged();
  if (!RedrawRowsFrom(r) && r < firstVisible_) MarkAllRows();
  return true;
}

// Drops the rows and everything that refers to them by number, but keeps the columns. No callback
// is fired.
void DuiListView::ClearRows() {
  rows_.clear();
  rows_.shrink_to_fit();
  selection_.clear();
  firstVisible_ = lastVisible_ = 0;
  hotRow_ = hotColumn_ = selectedRow_ = 0;
  scrollX_ = scrollY_ = 0;
  contentHeight_ = 0;
  if (hbar_ && hbar_->Created()) hbar_->Position(0);
  UpdateBars();
  MarkAllRows();
}

void DuiListView::SetCellText(int row, std::optional<int> column, std::string_view text, bool redraw) {
  const int c = column.value_or(1);
  if (!IsValidCell(row, true, c, true)) return;
  // A sourced list asks for its text when needed, so the given text is not kept and the call only
  // serves to redraw the row.
  if (source_) {
    if (redraw) MarkRow(row);
    return;
  }
  std::string& cell = rows_[size_t(row - 1)].cells[size_t(c - 1)].text;
  if (cell == text) return;
  cell.assign(text);
  if (redraw) MarkRow(row);
}

std::string DuiListView::CellText(int row, std::optional<int> column) const {
  const std::string* text = CellTextRef(row, column.value_or(1));
  return text ? *text : std::string();
}

// The pointer leads either into the stored row or into the one shared buffer for sourced cells. In
// the second case the next cell lookup overwrites it, so copy the text to keep it, as CellText
// does.
const std::string* DuiListView::CellTextRef(int row, int column) const {
  if (!IsValidCell(row, true, column, true)) return nullptr;
  return &CellAt(row, column).text;
}

// Row and column must have been checked by the caller. Sourced cells have no icon, and their text
// is written into a single reused buffer.
const DuiListView::Cell& DuiListView::CellAt(int row, int column) const {
  if (!source_) return rows_[size_t(row - 1)].cells[size_t(column - 1)];
  sourced_.icon = -1;
  source_(row, column, sourced_.text);
  return sourced_;
}

// An empty source is ignored, so a source can be replaced but not removed this way. Stored cells
// are freed, while the rows keep their value, colour and state.
void DuiListView::SetCellSource(ListCellSource source) {
  if (!source) return;
  source_ = std::move(source);
  for (Row& row : rows_) row.cells = {};
  MarkAllRows();
}

void DuiListView::SetRowValue(int row, int value) {
  if (IsValidCell(row, true, 0, false)) rows_[size_t(row - 1)].value = value;
}

int DuiListView::RowValue(int row) const {
  return IsValidCell(row, true, 0, false) ? rows_[size_t(row - 1)].value : 0;
}

Argb DuiListView::RowColour(int row) const {
  return row >= 1 && row <= RowCount() ? rows_[size_t(row - 1)].colour : 0;
}

void DuiListView::SetRowColour(int row, Argb colour, bool redraw) {
  if (!IsValidCell(row, true, 0, false)) return;
  rows_[size_t(row - 1)].colour = colour;
  if (redraw) MarkRow(row);
}

void DuiListView::SetCellIcon(int row, int column, int icon, bool redraw) {
  if (!IsValidCell(row, true, column, true) || source_) return;
  rows_[size_t(row - 1)].cells[size_t(column - 1)].icon = icon;
  if (redraw) MarkRow(row);
}

int DuiListView::CellIcon(int row, int column) const {
  return IsValidCell(row, true, column, true) ? CellAt(row, column).icon : -1;
}

// Sets the state if one is given and returns the current one; an invalid row reads as 0.
int DuiListView::RowState(int row, std::optional<int> state) {
  if (!IsValidCell(row, true, 0, false)) return 0;
  if (state) SetState(row, *state);
  return rows_[size_t(row - 1)].state;
}

// Invalid rows are ignored on purpose of the callers, which pass selectedRow_ even when it is 0.
// An unchanged state marks nothing, so repeated calls cost no redraw.
void DuiListView::SetState(int row, int state) {
  if (!IsValidCell(row, true, 0, false)) return;
  Row& r = rows_[size_t(row - 1)];
  if (r.state == state) return;
  r.state = int8_t(state);
  MarkRow(row);
}

// --- finding and scrolling ------------------------------------------------------

int DuiListView::FindText(std::string_view text, std::optional<int> start, std::optional<bool> exact,
                          std::optional<int> column) const {
  // Looks forward from start without wrapping round and returns 0 when nothing matches. An exact
  // search compares whole cells with case; a partial one ignores case. Column -1 searches all
  // columns, but only in the report view.
  const int from = std::max(1, start.value_or(1));
  const bool whole = exact.value_or(true);
  const int c = column.value_or(1);
  const bool all = c == -1 && viewMode_ == kListReport;
  if (!all && !IsValidCell(0, false, c, true)) return 0;
  const std::wstring needle = whole ? std::wstring() : Lower(text);
  auto matches = [&](const std::string& cell) {
    if (whole) return cell == text;
    return Lower(cell).find(needle) != std::wstring::npos;
  };
  for (int r = from; r <= RowCount(); ++r) {
    if (all) {
      for (int each = 1; each <= ColumnCount(); ++each) {
        if (matches(CellAt(r, each).text)) return r;
      }
    } else if (matches(CellAt(r, c).text)) {
      return r;
    }
  }
  return 0;
}

int DuiListView::FindValue(std::optional<int> start, int value) const {
  for (int r = std::max(1, start.value_or(1)); r <= RowCount(); ++r) {
    if (rows_[size_t(r - 1)].value == value) return r;
  }
  return 0;
}

// A row that shows only partly counts as visible and does not scroll. Otherwise the row is brought
// to the lower edge: row 20 at height 19 ends at 380, so an inner height of 200 scrolls to 180.
bool DuiListView::EnsureVisible(int row) {
  if (!IsValidCell(row, true, 0, false)) return false;
  if (row >= firstVisible_ && row <= lastVisible_) return true;
  const int end = viewMode_ == kListIcon ? (row / perLine_ + 1) * rowHeight_ : row * rowHeight_;
  ScrollTo(std::clamp(end - int(inner_.Height), 0, vMax_));
  return true;
}

// Takes a positive offset from the top of the content and limits it to the scroll range, so
// callers need not check it. The bars are marked because the scroll bar has to follow.
void DuiListView::ScrollTo(int offset) {
  const int y = -std::clamp(offset, 0, vMax_);
  if (y == scrollY_) return;
  scrollY_ = y;
  UpdateVisibleRows();
  dirty_->bars = true;
  RequestFrame();
}

// --- selection ------------------------------------------------------------------

int DuiListView::SelectedRow(std::optional<int> row) {
  // Without an argument this only reads. Setting a row first drops the whole multiple selection;
  // an invalid row such as 0 leaves nothing selected.
  if (!row) return selectedRow_;
  for (int s : selection_) SetState(s, kRowNormal);
  selection_.clear();
  SetState(selectedRow_, kRowNormal);
  selectedRow_ = IsValidCell(*row, true, 0, false) ? *row : 0;
  SetState(selectedRow_, kRowSelected);
  return selectedRow_;
}

int DuiListView::SingleSelect(std::optional<int> flag) {
  if (flag) singleSelect_ = *flag ? 1 : 0;
  return singleSelect_;
}

// Works only with multiple selection. A row already in it gives true without being added twice,
// and selectedRow_ stays as it was.
bool DuiListView::AddToSelection(int row) {
  if (singleSelect_ || !IsValidCell(row, true, 0, false)) return false;
  if (std::find(selection_.begin(), selection_.end(), row) != selection_.end()) return true;
  selection_.push_back(row);
  SetState(row, kRowSelected);
  return true;
}

void DuiListView::RemoveFromSelection(int row) {
  auto it = std::find(selection_.begin(), selection_.end(), row);
  if (it == selection_.end()) return;
  selection_.erase(it);
  SetState(row, kRowNormal);
}

bool DuiListView::IsSelected(int row) const {
  return IsValidCell(row, true, 0, false) && rows_[size_t(row - 1)].state == kRowSelected;
}

// The position, counted from 1, is the order in which rows entered the selection, not their order
// in the list.
bool DuiListView::SelectionPosition(int row, int* position) const {
  auto it = std::find(selection_.begin(), selection_.end(), row);
  if (it == selection_.end()) return false;
  if (position) *position = int(it - selection_.begin()) + 1;
  return true;
}

int DuiListView::HotTrack(std::optional<int> flag) {
  if (flag) hotTrack_ = *flag ? 1 : 0;
  return hotTrack_;
}

bool DuiListView::Checked(int row) const {
  return IsValidCell(row, true, 0, false) && rows_[size_t(row - 1)].checked;
}

// Unlike a click on the box, this does not fire onCheckChanged_.
void DuiListView::SetChecked(int row, bool checked) {
  if (!IsValidCell(row, true, 0, false) || rows_[size_t(row - 1)].checked == checked) return;
  rows_[size_t(row - 1)].checked = checked;
  MarkRow(row);
}

// An absent argument keeps the current list, while a null handle removes it.
void DuiListView::SetImageLists(std::optional<HIMAGELIST> first, std::optional<HIMAGELIST> headerList,
                                std::optional<HIMAGELIST> rowList) {
  if (first) firstIcons_ = *first;
  if (headerList) headerIcons_ = *headerList;
  if (rowList) rowIcons_ = *rowList;
  if (!Created()) return;
  // The row height may change: every row moves.
  Layout();
  // Must follow Layout, which sets the row height and tiles per line that RowsHeight uses.
  contentHeight_ = RowsHeight();
  ComputeTotalWidth();
  UpdateBars();
  BuildHeader(true);
  EnsureRowsSurface();
  PlaceScrollBars();
  MarkAllRows();
}

// --- mouse ----------------------------------------------------------------------

int DuiListView::HitTest(float x, float y, bool wantColumn, int* column) const {
  if (column) *column = 0;
  // Moves the point into the inner area, which excludes header and bars, so points there hit
  // nothing.
  const float ix = x - rect.X - inner_.X, iy = y - rect.Y - inner_.Y;
  if (ix < 0 || iy < 0 || ix >= inner_.Width || iy >= inner_.Height) return 0;
  // scrollX_ is zero or negative, so subtracting it turns the point into a content position,
  // matching RowRect's left edge.
  const float cx = ix - float(scrollX_);
  int hit = 0;
  for (int r = firstVisible_; r <= std::min(lastVisible_, RowCount()); ++r) {
    const Gdiplus::RectF rr = RowRect(r);
    if (cx >= rr.X && cx < rr.X + rr.Width && iy >= rr.Y && iy < rr.Y + rr.Height) {
      hit = r;
      break;
    }
  }
  if (hit && column && wantColumn) {
    *column = 1;
    if (viewMode_ == kListReport) {
      int right = 0;
      for (int c = 1; c <= ColumnCount(); ++c) {
        right += columns_[size_t(c - 1)].width;
        // right is the running right edge of the columns. With widths 100 and 50, position 120
        // falls in column 2; a point past the last column keeps the 1 set above.
        if (float(right) >= cx) {
          *column = c;
          break;
        }
      }
    }
  }
  return hit;
}

// With Ctrl down the negative key state itself is returned, which is nonzero for any key. The four
// arrow codes are contiguous, so one range covers them.
int DuiListView::WantsKey(int key) const {
  const SHORT ctrl = GetKeyState(VK_CONTROL);
  if (ctrl < 0) return ctrl;
  return key >= VK_LEFT && key <= VK_DOWN ? 1 : 0;
}

// Counts whole rows, or whole lines of tiles, and at least one, so paging moves even in a very low
// control.
int DuiListView::RowsPerPage() const {
  return rowHeight_ > 0 ? std::max(1, int(inner_.Height) / rowHeight_) : 1;
}

// Returns whether the key was used. The new row is worked out from the selected one, and with none
// selected the arrow and page keys start at row 1.
bool DuiListView::OnKey(int key) {
  const int count = RowCount();
  if (key == VK_RETURN) {
    // The same as a click on the selected row.
    if (!IsValidCell(selectedRow_, true, 0, false)) return false;
    Fire(onRowClick_, selectedRow_);
    return true;
  }
  const int across = viewMode_ == kListIcon ? std::max(1, perLine_) : 1;  // rows per line of tiles
  const int page = RowsPerPage() * across;
  const int from = IsValidCell(selectedRow_, true, 0, false) ? selectedRow_ : 0;
  int to = 0;
  switch (key) {
    case VK_UP: to = from ? from - across : 1; break;
    case VK_DOWN: to = from ? from + across : 1; break;
    case VK_LEFT: to = viewMode_ == kListIcon ? (from ? from - 1 : 1) : 0; break;
    case VK_RIGHT: to = viewMode_ == kListIcon ? (from ? from + 1 : 1) : 0; break;
    case VK_HOME: to = 1; break;
    case VK_END: to = count; break;
    case VK_PRIOR:
    case VK_NEXT: {
      // The content moves by a page, the selection with it.
      const int direction = key == VK_NEXT ? 1 : -1;
      // The content scrolls first so the selection keeps its place on screen; ScrollRowIntoView
      // below corrects the rest. With 10 rows per page, Page Down from row 5 goes to row 15.
      ScrollTo(-scrollY_ + direction * RowsPerPage() * rowHeight_);
      to = from ? from + direction * page : 1;
      break;
    }
    default: return false;
  }
  // Zero covers the sideways arrows outside the icon view and also a step up from row 1, so those
  // keys are reported as not used.
  if (to == 0) return false;
  if (count == 0) return true;  // taken, with nothing to select
  // Steps past either end stop at the first or last row.
  to = std::clamp(to, 1, count);
  if (to != from) SelectFromKeyboard(to);
  ScrollRowIntoView(to);
  return true;
}

void DuiListView::SelectFromKeyboard(int row) {
  // As a press on the row: it becomes the one selected row.
  Fire(onRowPressed_, row);
  if (!IsValidCell(row, true, 0, false)) return;  // the handler removed it
  for (int s : selection_) {
    if (s != row) SetState(s, kRowNormal);
  }
  if (selectedRow_ != row) SetState(selectedRow_, kRowNormal);
  if (singleSelect_) selection_.clear();
  else selection_.assign(1, row);
  SetState(row, kRowSelected);
  selectedRow_ = row;
}

// Scrolls by the least amount that shows the whole row. With rows 19 high and an inner height of
// 200, row 12 ends at 228, so from the top the list scrolls to 28.
void DuiListView::ScrollRowIntoView(int row) {
  const int line = viewMode_ == kListIcon ? (row - 1) / std::max(1, perLine_) : row - 1;
  const int top = line * rowHeight_, bottom = top + rowHeight_;
  if (top < -scrollY_) ScrollTo(top);
  else if (bottom > -scrollY_ + int(inner_.Height)) ScrollTo(bottom - int(inner_.Height));
}

void DuiListView::Fire(const ListRowRoutine& routine, int row, int a, int b) {
  if (!routine) return;
  const ListRowRoutine call = routine;  // the routine may replace itself
  call(parent, this, row, a, b);
}

// Mouse moves come often, so the tooltip is touched only when its text really changes.
void DuiListView::SetTooltipText(const std::string& text) {
  if (text == tooltipText_) return;
  tooltipText_ = text;
  Tooltip(text, true);
}

std::string DuiListView::CellTooltip(int row, int column) const {
  return tooltipOf_ ? tooltipOf_(row, column) : CellText(row, column);
}

void DuiListView::OnMouseMove(LPARAM lParam) {
  int column = 0;
  const int hit = HitTest(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam)), true, &column);
  if (hotTrack_) {
    // With hot tracking the row under the mouse is selected at once, without a click and without
    // the hot look.
    if (hit && hit != selectedRow_) {
      Fire(onRowPressed_, hit);
      SetState(selectedRow_, kRowNormal);
      SetState(hit, kRowSelected);
      selectedRow_ = hit;
    }
    return;
  }
  if (!hit) {
    SetTooltipText({});
    LeaveHot();
    return;
  }
  if (hit == hotRow_) {
    if (column != hotColumn_) SetTooltipText(CellTooltip(hit, column));
  } else {
    SetTooltipText(CellTooltip(hit, column));
    // LeaveHot resets the old row and zeroes hotRow_, so it must run before the new row is stored
    // below.
    LeaveHot();
    // Selection outranks hovering: a selected row keeps its look here, and LeaveHot likewise does
    // not reset it.
    if (rows_[size_t(hit - 1)].state != kRowSelected) SetState(hit, kRowHot);
  }
  hotRow_ = hit;
  hotColumn_ = column;
}

void DuiListView::LeaveHot() {
  if (IsValidCell(hotRow_, true, 0, false) && rows_[size_t(hotRow_ - 1)].state != kRowSelected) {
    SetState(hotRow_, kRowNormal);
  }
  hotRow_ = 0;
}

void DuiListView::OnButtonDown(bool right, WPARAM wParam, LPARAM lParam) {
  const float x = float(GET_X_LPARAM(lParam)), y = float(GET_Y_LPARAM(lParam));
  const int hit = HitTest(x, y, false);
  if (!hit) return;
  Row& row = rows_[size_t(hit - 1)];
  if (checkBoxes_) {
    // checkX is kept without the horizontal offset, so that is added before comparing with the
    // mouse. A press on the box toggles it and leaves the selection alone.
    const float bx = row.checkX + float(scrollX_), by = row.checkY;
    if (x >= bx && x < bx + kCheckBox && y >= by && y < by + kCheckBox) {
      row.checked = !row.checked;
      MarkRow(hit);
      Fire(onCheckChanged_, hit, row.checked ? 1 : 0);
      return;
    }
  }
  Fire(onRowPressed_, hit);
  if (!IsValidCell(hit, true, 0, false)) return;  // the handler removed it
  // A double click carries a mark in place of the key flags, so it is treated as a press without
  // Ctrl or Shift.
  const WPARAM keys = wParam == kDoubleClickMark ? 0 : wParam;
  if (singleSelect_) {
    // The pressed row becomes the selected one, hovered or not, so no other
    // row keeps the selected look.
    if (selectedRow_ != hit) SetState(selectedRow_, kRowNormal);
    SetState(hit, kRowSelected);
  } else if (keys & MK_CONTROL) {
    // Ctrl toggles just this row and leaves the others selected.
    auto it = std::find(selection_.begin(), selection_.end(), hit);
    if (it != selection_.end()) {
      selection_.erase(it);
      SetState(hit, kRowNormal);
    } else {
      selection_.push_back(hit);
      SetState(hit, kRowSelected);
    }
  } else if (keys & MK_SHIFT) {
    for (int s : selection_) SetState(s, kRowNormal);
    selection_.clear();
    // The range runs from the last pressed row, in either direction: with 5 as the start, Shift on
    // 8 selects 5 to 8, and then Shift on 3 selects 5, 4, 3.
    const int from = selectedRow_ ? selectedRow_ : hit;
    const int step = hit >= from ? 1 : -1;
    for (int r = from;; r += step) {
      selection_.push_back(r);
      SetState(r, kRowSelected);
      if (r == hit) break;
    }
    MarkAllRows();
    // Leaving here keeps selectedRow_ as the fixed end for the next Shift press.
    return;
  } else if (!(right && std::find(selection_.begin(), selection_.end(), hit) != selection_.end())) {
    // A plain press reduces the selection to this row. A right press on a row already selected
    // does not get here, so the whole selection survives for the right-click callback.
    for (int s : selection_) {
      if (s != hit) SetState(s, kRowNormal);
    }
    if (selectedRow_ != hit) SetState(selectedRow_, kRowNormal);
    selection_.assign(1, hit);
    SetState(hit, kRowSelected);
  }
  // Set even when Ctrl has just taken the row out, so it also serves as the start of a later Shift
  // range.
  selectedRow_ = hit;
}

// A click counts only if the button is released over selectedRow_, so dragging off to another row
// fires nothing.
void DuiListView::OnButtonUp(bool right, LPARAM lParam) {
  const int hit = HitTest(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam)), false);
  if (!hit || hit != selectedRow_) return;
  Fire(right ? onRowRightClick_ : onRowClick_, hit);
}

}  // namespace vb
