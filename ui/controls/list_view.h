// DuiListView: the kit's list control (type code 8).
//
// It keeps columns and rows (one UTF-8 text and one icon index per cell)
// and draws them in report mode (cells under an optional header), icon mode
// (a grid of tiles) or list mode (one cell per row), with hover highlight,
// single or multiple selection, optional check boxes, per-cell tooltips,
// wheel scrolling and two overlay DuiScrollBar children (scroll_bar.h).
// With the focus it takes keyboard selection: the arrows move the one
// selected row, Home and End go to the ends, Page Up and Page Down scroll by
// a page and move the selection with it, Enter raises the row's click (the
// combo box's drop-down is used this way without a mouse).
//
// Rows and columns count from 1; invalid indexes are ignored (reading gives
// 0, -1 or empty text). The main window's result list is one of these; it
// shows the rows of the result table (app/result_list.h).
// The drawing cache and cell sources are told at the class.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/control.h"
#include "ui/gdiplus.h"
#include "ui/surface.h"

#include <commctrl.h>

namespace vb {

class DuiScrollBar;
class ListTextPainter;
class DuiListView;

// The list view's own events, sent to itself.
enum ListViewEvent : int {
  kListRowChanged = 4102,      // wParam: row, lParam: 0 changed, 1 added, 2 removed
  kListCleared = 4105,
  kListScrollTo = 4115,        // wParam: vertical offset
  kListContentHeight = 4116,
  kListColumnsChanged = 4122,  // wParam: 1 with rows rebuilt
};

enum ListViewMode : int { kListReport = 0, kListIcon = 1, kListPlain = 2 };
enum ListGridFlag : int { kGridRows = 1, kGridColumns = 2 };
enum ListRowState : int { kRowNormal = 0, kRowHot = 1, kRowSelected = 4 };

// A row handler: (parent control or null, the list, row, two values). The
// check handler gets (row, checked, 0); the others (row, 0, 0).
using ListRowRoutine = std::function<void(DuiControl* parent, DuiListView* list, int row, int a, int b)>;
// A cell source: the UTF-8 text of cell (row, column) into `text`.
using ListCellSource = std::function<void(int row, int column, std::string& text)>;

struct ListViewCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::optional<int> viewMode;                // ListViewMode, default report
  std::optional<int> headerHidden;            // default 0; always 1 in icon and list mode
  std::optional<int> gridFlags;               // ListGridFlag bits; default 3 in report mode, else 0
  std::optional<int> singleSelect;            // default 1
  int checkBoxes = 0;                         // report mode only
  std::optional<Argb> textColour;             // default ToArgb(black, 210)
  Argb hotTextColour = 0;                     // 0: the row's own colour
  Argb selectedTextColour = 0;                // 0: the row's own colour
  Argb hotBackground = 0;                     // 0: ToArgb(skin colour, 51)
  Argb selectedBackground = 0;                // 0: ToArgb(skin colour, 102)
  std::optional<Argb> background;             // default ToArgb(white, 210); 0 no fill
  Argb headerTextColour = 0;                  // 0: ToArgb(black, 210)
  std::optional<std::string> fontFace;        // any font argument makes an own font
  std::optional<float> fontSize;              // pixels, default 12
  std::optional<int> fontStyle;
  std::optional<Argb> border;                 // 0..4 styles, else an ARGB colour; default ToArgb(black, 80)
  std::optional<int> visible;
};

struct ColumnArgs {
  std::optional<int> width;      // pixels, default 50
  std::optional<int> alignment;  // 0 near, 1 centre, 2 far; the first column is always 0
  std::optional<int> icon;       // header icon index, default -1
};

struct AddRowArgs {
  std::optional<int> position;  // insert before this row (1 .. count + 1); default append
  std::string text;             // first cell, UTF-8
  std::optional<int> icon;      // first cell's icon, default -1
  int value = 0;                // user value
  int indent = 0;               // first cell indented by indent x row icon width
  std::optional<Argb> colour;   // default the list's text colour
  bool redraw = true;
};

// Drawing is cached in three surfaces: the background (fill and border) and
// the header are rebuilt only on resize and column changes; the rows surface
// is as high as the body and holds only the visible rows. Operations change
// the model at once and only mark what looks different (one row, or the
// visible range after a scroll); the drawing happens once per display frame
// when the host calls FramePaint (host_window.h), so a job that appends
// thousands of rows, sets their cells and scrolls after each pays for the
// pixels of at most one frame at a time. A scroll moves the pixels of the
// rows surface and draws only the rows it uncovers.
//
// A list may keep its cell texts elsewhere: with a cell source
// (SetCellSource) its rows hold only their state, colour and value, and
// every text that is read or drawn (only the visible rows are drawn) is
// asked of the source. Such a list has no icons in its cells, and setting
// a cell's text only marks the row to be drawn again. The result list
// draws this way from the result table, which holds the rows once.
class DuiListView : public DuiControl {
 public:
  // Column record.
  struct Column {
    std::string title;  // UTF-8
    int alignment = 0;  // GDI+ string alignment
    int width = 50;     // pixels
    int icon = -1;      // header icon index
  };
  // One cell: its text (UTF-8) and icon index (-1 none).
  struct Cell {
    std::string text;
    int icon = -1;
  };
  // Row record. Cells are kept in one block of exactly ColumnCount() cells
  // (none with a cell source).
  struct Row {
    std::vector<Cell> cells;  // owned
    Argb colour = 0;          // text colour
    int value = 0;            // user value
    int indent = 0;
    int8_t state = kRowNormal;
    bool checked = false;
    float checkX = 0, checkY = 0;  // check box in host pixels without the horizontal scroll
  };

  DuiListView();
  ~DuiListView() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  void FramePaint() override;

  ControlHandle Create(ControlParent parent, const ListViewCreateArgs& args);

  // --- geometry (control pixels; rows relative to the body) ---
  void Layout();
  void PlaceScrollBars();
  Gdiplus::RectF BodyRect() const { return body_; }
  Gdiplus::RectF BodyInnerRect() const { return inner_; }
  Gdiplus::RectF HeaderRect() const { return header_; }
  int RowHeight() const { return rowHeight_; }
  int TotalWidth() const { return totalWidth_; }
  int ContentHeight() const { return contentHeight_; }
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  int FirstVisible() const { return firstVisible_; }
  int LastVisible() const { return lastVisible_; }
  int HotRow() const { return hotRow_; }
  int RowAtOffset(float y) const;
  Gdiplus::RectF RowRect(int row) const;
  // The row (0 none) under a host-client point and, in report mode when
  // asked, its column (default 1).
  int HitTest(float x, float y, bool wantColumn, int* column = nullptr) const;
  int WantsKey(int key) const;
  DuiScrollBar* HorizontalBar() const { return hbar_.get(); }
  DuiScrollBar* VerticalBar() const { return vbar_.get(); }
  bool VerticalBarShown() const { return vShown_; }
  bool HorizontalBarShown() const { return hShown_; }

  // --- look ---
  void SetImageLists(std::optional<HIMAGELIST> first, std::optional<HIMAGELIST> header,
                     std::optional<HIMAGELIST> rows);
  const Gdiplus::Font* Font() const { return ownFont_.Get(); }
  void ReleaseFont();
  Argb TextColour() const { return textColour_; }
  int ViewMode() const { return viewMode_; }
  int GridFlags() const { return gridFlags_; }
  int HeaderHidden() const { return headerHidden_; }
  // The cached surfaces (for tests and the gallery's screenshots).
  const DibSurface& RowsSurface() const { return rowsSurface_; }

  // --- columns ---
  void InsertColumn(int position, std::string_view title, const ColumnArgs& args = {});
  void RemoveColumn(int column);
  std::string ColumnTitle(int column) const;
  void SetColumnTitle(int column, std::string_view title);
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  int ColumnIcon(int column) const;
  void SetColumnIcon(int column, int icon);
  int ColumnCount() const { return int(columns_.size()); }
  // In report mode with columns, a zero-filled block of
  // ((ColumnCount() - 1) x 8 + 36) x RowCount() bytes; otherwise empty.
  std::string DataBlock() const;

  // --- rows ---
  // From now on the cell texts come from `source` (see above); the rows the
  // list has lose their own. An empty source is ignored.
  void SetCellSource(ListCellSource source);
  bool HasCellSource() const { return bool(source_); }
  int RowCount() const { return int(rows_.size()); }
  int AddRow(const AddRowArgs& args = {});
  bool RemoveRow(int row);
  void ClearRows();
  void SetCellText(int row, std::optional<int> column, std::string_view text, bool redraw = true);
  std::string CellText(int row, std::optional<int> column = {}) const;
  // Null for an invalid cell; with a cell source, the text read into a cell
  // that the next read reuses.
  const std::string* CellTextRef(int row, int column) const;
  void SetRowValue(int row, int value);
  int RowValue(int row) const;
  void SetRowColour(int row, Argb colour, bool redraw = true);
  Argb RowColour(int row) const;  // 0 for an invalid row
  void SetCellIcon(int row, int column, int icon, bool redraw = true);
  int CellIcon(int row, int column) const;
  int RowState(int row, std::optional<int> state = {});
  bool IsValidCell(int row, bool checkRow, int column, bool checkColumn) const;

  // --- finding and scrolling ---
  int FindText(std::string_view text, std::optional<int> start = {}, std::optional<bool> exact = {},
               std::optional<int> column = {}) const;
  int FindValue(std::optional<int> start, int value) const;
  bool EnsureVisible(int row);
  // The vertical offset (0 .. maximum) the content shows from.
  void ScrollTo(int offset);

  // --- selection ---
  int SelectedRow(std::optional<int> row = {});
  int SingleSelect(std::optional<int> flag = {});
  bool AddToSelection(int row);
  std::vector<int> Selection() const { return selection_; }
  void RemoveFromSelection(int row);
  int SelectionCount() const { return int(selection_.size()); }
  bool IsSelected(int row) const;
  bool SelectionPosition(int row, int* position) const;
  int HotTrack(std::optional<int> flag = {});
  bool Checked(int row) const;
  void SetChecked(int row, bool checked);

  void OnRowClick(ListRowRoutine routine) { onRowClick_ = std::move(routine); }
  void OnRowRightClick(ListRowRoutine routine) { onRowRightClick_ = std::move(routine); }
  void OnRowPressed(ListRowRoutine routine) { onRowPressed_ = std::move(routine); }
  void OnCheckChanged(ListRowRoutine routine) { onCheckChanged_ = std::move(routine); }
  // What the tooltip of a cell (row, column) reads; by default its text.
  void TooltipOf(std::function<std::string(int row, int column)> text) { tooltipOf_ = std::move(text); }
  std::string CellTooltip(int row, int column) const;

  // --- redrawing ---
  // Marks the row and every visible row after it; false when the row is
  // not visible.
  bool RedrawRowsFrom(int row);
  void RedrawRow(int row);
  // Draws everything that is marked, now (FramePaint does this per frame).
  void Flush();

  // Class hooks.
  virtual LRESULT PreEvent(int code, WPARAM wParam, LPARAM lParam) { return -1; }
  virtual void LayoutHook(const Gdiplus::RectF& outer, const Gdiplus::RectF& body, const Gdiplus::RectF& header) {}

 private:
  // What changed since the last frame.
  struct DirtyState {
    bool allRows = true;        // every visible row is drawn again
    std::vector<int> rows;      // rows to draw again
    bool composeAll = true;     // the whole control surface is composed again
    int composeTop = INT_MAX;   // otherwise this band of control pixels
    int composeBottom = INT_MIN;
    bool bars = true;           // the scroll bars get their values and places
    bool drawnValid = false;    // the rows surface shows the rows at drawnScrollY
    int drawnScrollY = 0;
    bool flushing = false;      // Flush is running
  };
  static constexpr int kCheckBox = 17;  // pixels: the side of a row's check box

  void CreateScrollBars();
  void BuildBackground();
  void BuildHeader(bool force);
  void UpdateVisibleRows();
  void UpdateBars();
  void ComputeTotalWidth();
  void ContentHeightChanged();
  void ColumnsChanged();
  int RowsHeight() const;  // of all rows (whole lines of tiles in icon mode)
  void MarkRow(int row);
  void MarkAllRows();
  void MarkComposite();
  void RequestFrame();
  void EnsureRowsSurface();
  void ShiftRows(int delta);
  void DrawRowPixels(int row);
  // The steps of DrawRowPixels: one cell, placed by `CellPlace`, and a row
  // of the report view.
  struct RowPaint;
  struct CellPlace {
    int layout = 4;  // 4: icon and text side by side; 6: the text under the icon
    float a = 0, b = 0, gap = 0;  // offsets from the cell's left and top; icon to text
    int alignment = 0;
    bool widenText = false;  // the text box spans the whole cell
  };
  void DrawRowCell(const RowPaint& p, const Cell& cell, const Gdiplus::RectF& c, const CellPlace& place);
  void DrawReportRow(const RowPaint& p, int r, Row& row);  // row r
  void Compose(int top, int bottom);
  void DrawFocusMark(int top, int bottom);
  void SyncBars();
  void SetState(int row, int state);
  void OnMouseMove(LPARAM lParam);
  void OnButtonDown(bool right, WPARAM wParam, LPARAM lParam);
  void OnButtonUp(bool right, LPARAM lParam);
  void LeaveHot();
  // Keyboard selection: arrows, Home/End, Page Up/Down (a page of rows,
  // scrolling the content by a page) and Enter (a click on the selected
  // row). True when the key was taken.
  bool OnKey(int key);
  void SelectFromKeyboard(int row);
  // Scrolls as little as brings the whole row into the body.
  void ScrollRowIntoView(int row);
  int RowsPerPage() const;  // whole rows the body shows
  void Fire(const ListRowRoutine& routine, int row, int a = 0, int b = 0);
  void SetTooltipText(const std::string& text);
  std::function<std::string(int, int)> tooltipOf_;  // empty: the cell's text
  void Reset();
  int IconWidth(HIMAGELIST list) const;
  int IconHeight(HIMAGELIST list) const;
  const Gdiplus::StringFormat* FormatFor(int alignment) const;
  // The cell of a valid row and column: its own, or the source's text in
  // a cell that the next call reuses.
  const Cell& CellAt(int row, int column) const;

  // Look.
  OwnOrDefaultFont ownFont_;  // owned when the control has its own
  std::unique_ptr<Gdiplus::StringFormat> formats_[3];  // owned: near, centre, far
  Argb textColour_ = 0, backgroundColour_ = 0, border_ = 0;
  Argb hotBackground_ = 0, selectedBackground_ = 0, hotText_ = 0, selectedText_ = 0, headerText_ = 0;
  int viewMode_ = kListReport;
  int headerHidden_ = 0;
  int gridFlags_ = 0;
  int iconLayout_ = 4;
  HIMAGELIST firstIcons_ = nullptr;   // not owned; kept, not drawn
  HIMAGELIST headerIcons_ = nullptr;  // not owned
  HIMAGELIST rowIcons_ = nullptr;     // not owned

  // Model.
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  ListCellSource source_;       // empty: the rows hold their cells
  mutable Cell sourced_;        // the last cell read from the source
  std::vector<int> selection_;  // rows, in selection order
  int selectedRow_ = 0, hotRow_ = 0, hotColumn_ = 0;
  int singleSelect_ = 1, hotTrack_ = 0, checkBoxes_ = 0;
  ListRowRoutine onRowClick_, onRowRightClick_, onRowPressed_, onCheckChanged_;

  // Geometry (control pixels).
  Gdiplus::RectF outer_, body_, inner_, header_;
  int headerHeight_ = 0;
  int textRowHeight_ = 0;  // the header's row height (font height + 3)
  int rowHeight_ = 0;      // pixels per row (tile height in icon mode)
  int cellWidth_ = 0;      // tile width in icon mode
  int perLine_ = 1;        // tiles per line in icon mode
  int totalWidth_ = 0;
  int contentHeight_ = 0;
  int scrollX_ = 0, scrollY_ = 0;  // never positive
  int firstVisible_ = 0, lastVisible_ = 0;
  bool vShown_ = false, hShown_ = false;
  int vMax_ = 0, hMax_ = 0;
  float lineHeight_ = 0;  // measured height of one line of text

  // Drawing.
  DibSurface background_, headerSurface_, rowsSurface_;  // owned caches
  std::unique_ptr<DuiScrollBar> hbar_, vbar_;             // owned children
  std::unique_ptr<DirtyState> dirty_;                     // owned
  DisplayScale builtScale_;  // the scale the cached surfaces were made for
  std::unique_ptr<ListTextPainter> text_;                    // owned: the GDI text drawer
  std::string tooltipText_;
};

}  // namespace vb
