/*
 * Reads the newest reporting run from the run history and lists its changes in a popup, with
 * filtering, sorting and CSV export. StartReading fills reading_ on the reader thread, which then
 * posts kMsgReportRead; OnRead joins that thread, moves the result into report_ and has Relist
 * rebuild the rows. Changing the filter or the order goes back to report_, not to the file. The
 * history functions at the top use no window, so they can run on the reader thread.
 */
#include "app/changes_window.h"

#include <algorithm>

#include "app/main_window_layout.h"
#include "app/skin_colours.h"
#include "app/window_messages.h"
#include "base/text.h"
#include "ui/drawing.h"
#include "collect/change_report.h"
#include "collect/job_context.h"
#include "ui/dialogs/message_box.h"
#include "ui/host/popup.h"
#include "ui/kit.h"

namespace vb {
namespace {

constexpr Colour kCaption = 0x202020;  // button captions on their light faces

const char* RunKindName(int kind) {
  switch (kind) {
    case kKindMainConcept: return "主营概念";
    case kKindMainBusiness: return "主营业务";
    case kKindConceptTheme: return "概念题材";
    default: return "";
  }
}

// A missing or minimised owner gives no useful rectangle, so the work area stands in for it. For
// an owner at (0, 0) of 1000 x 700 the corner is ((1000 - 680) / 2, (700 - 460) / 2) = (160, 120),
// before it is fitted to the work area.
POINT CentredOver(HWND owner) {
  RECT r{};
  if (!owner || !GetWindowRect(owner, &r) || IsIconic(owner)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  const POINT centred{r.left + (r.right - r.left - kChangesWidth) / 2, r.top + (r.bottom - r.top - kChangesHeight) / 2};
  return PlaceWithinWorkArea(centred, kChangesWidth, kChangesHeight);
}

}  // namespace

// Three results are possible: available false with the reason in problem, available alone when no
// run is kept, or hasRun with the run and its changes. ChangesRunText tests the flags in the same
// order, because run means nothing until hasRun is set.
ChangesReport ReadChangesReport(const std::string& historyFile) {
  ChangesReport report;
  HistoryOpen opened = HistoryStore::Open(historyFile);
  if (!opened.store) {
    report.problem = opened.problem;
    return report;
  }
  report.available = true;
  const std::vector<RunSummary> runs = opened.store->ReportingRuns(1);
  if (runs.empty()) return report;
  report.hasRun = true;
  report.run = runs.front();
  report.changes = opened.store->ChangesOfRun(report.run.id);
  return report;
}

std::string ChangesRunText(const ChangesReport& report) {
  if (!report.available) return "历史记录不可用：" + report.problem;
  if (!report.hasRun) return "历史记录中还没有完成的采集（主营概念、主营业务或概念题材）";
  return report.run.day + " " + RunKindName(report.run.kind) + "的采集：共" + std::to_string(report.changes.size()) +
         "项变化";
}

std::vector<StockChange> ListedChanges(const std::vector<StockChange>& changes, int filter, int order) {
  std::vector<StockChange> listed;
  for (const StockChange& change : changes) {
    // Entry 1 is the "all" entry, so entry n stands for the kind with value n - 1: filter 3 keeps
    // kind 2. An index of 1 or below, such as 0 for no selection, keeps everything. The filter
    // entries must therefore stay in the order of the kind values.
    if (filter <= 1 || static_cast<int>(change.kind) == filter - 1) listed.push_back(change);
  }
  std::stable_sort(listed.begin(), listed.end(), [order](const StockChange& a, const StockChange& b) {
    const int ka = static_cast<int>(a.kind), kb = static_cast<int>(b.kind);
    // Order 2 compares kinds first and falls through to the code when they are equal; other values
    // compare the code first. Lines equal in both keep their stored order, as the sort is stable.
    if (order == 2 && ka != kb) return ka < kb;
    if (a.code != b.code) return a.code < b.code;
    return ka < kb;
  });
  return listed;
}

ChangesWindow::~ChangesWindow() {
  // The reader writes to reading_ through this object, so it must end before the members go. The
  // window is destroyed here, while host_ and the controls still exist.
  reader_.Join();
  if (IsOpen()) DestroyWindow(window_);
}

HWND ChangesWindow::Open(HWND owner, const std::string& historyFile) {
  if (IsOpen()) {
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    // A read already under way is left to finish, since StartReading would otherwise block the
    // window thread in Join.
    if (!reader_.Running()) StartReading(historyFile);
    return window_;
  }
  const POINT place = CentredOver(owner);
  window_ = CreateKitWindow(owner, kChangesTitle, {.x = place.x, .y = place.y, .width = kChangesWidth,
                                                   .height = kChangesHeight,
                                                   .style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN});
  if (!window_) return nullptr;
  host_.Attach(window_, {.skinColour = kDefaultSkin, .flags = kFlagClose, .windowAlpha = 250, .pictureLayout = 0,
                         .resizable = 0, .softEdges = 0, .blur = 0});
  host_.SetMessageFilter([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return OnMessage(w, m, wp, lp); });
  CreateControls();
  host_.ShowAnimated(kShowGrow);
  if (IsOpen()) SetForegroundWindow(window_);
  StartReading(historyFile);
  // Window() checks the handle again, so a window that has gone by now is returned as null.
  return Window();
}

void ChangesWindow::CreateControls() {
  heading_.Create(window_, {.x = 12, .y = 8, .width = 200, .height = 20, .text = kChangesTitle,
                            .textColour = ToArgb(0xFFFFFF, 250), .fontStyle = Gdiplus::FontStyleBold,
                            .textEffect = kEffectHalo});
  runLabel_.Create(window_, {.x = 12, .y = 34, .width = 656, .height = 20, .text = kChangesLoading,
                             .textColour = ToArgb(kLightText), .fontSize = 13, .trimming = 3});
  filterLabel_.Create(window_, {.x = 12, .y = 66, .width = 44, .height = 20, .text = "显示：",
                                .textColour = ToArgb(kLightText)});
  filter_.Create(window_, {.x = 56, .y = 62, .width = 130, .height = 24, .currentIndex = 1,
                           .items = {std::begin(kChangesFilterEntries), std::end(kChangesFilterEntries)},
                           .editable = 0});
  // Relist works on report_ as it stands, so a selection made before the first read ends just
  // gives an empty list.
  filter_.OnSelectionChanged([this](int) { Relist(); });
  order_.Create(window_, {.x = 196, .y = 62, .width = 120, .height = 24, .currentIndex = 1,
                          .items = {std::begin(kChangesOrderEntries), std::end(kChangesOrderEntries)},
                          .editable = 0});
  order_.OnSelectionChanged([this](int) { Relist(); });
  list_.Create(window_, {.x = 12, .y = 94, .width = 656, .height = 318, .viewMode = kListReport, .headerHidden = 0,
                         .gridFlags = kGridRows, .singleSelect = 1, .textColour = ToArgb(kLightText),
                         .background = ToArgb(0x606060), .headerTextColour = ToArgb(0x303030), .border = 1});
  for (const ChangesColumn& c : kChangesColumns) list_.InsertColumn(0, c.title, {.width = c.width, .alignment = 0});
  const Argb caption = ToArgb(kCaption);
  export_.Create(window_, {.x = 486, .y = 422, .width = 90, .height = 26, .caption = kChangesExport,
                           .textColour = caption});
  export_.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { ExportCsv(); });
  // Stays disabled until OnRead has a report with a run in it.
  export_.Disabled(1);
  close_.Create(window_, {.x = 588, .y = 422, .width = 80, .height = 26, .caption = kChangesClose,
                          .textColour = caption});
  close_.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { Close(); });
}

void ChangesWindow::StartReading(const std::string& historyFile) {
  loaded_ = false;
  runLabel_.Text(kChangesLoading);
  // The thread gets its own copy of the handle, because OnMessage may set window_ to null while
  // the read runs. If the window has gone by then, the post simply fails.
  const HWND window = window_;
  // Start refuses while a job runs, and reading_ must have a single writer. Reopening the window
  // during an unfinished read therefore waits here.
  reader_.Join();
  reader_.Start([this, window, historyFile] {
    reading_ = ReadChangesReport(historyFile);
    PostMessageW(window, kMsgReportRead, 0, 0);
  });
}

void ChangesWindow::OnRead() {
  // Joining comes before the move: once the thread has ended, nothing writes to reading_ any more,
  // so it needs no lock.
  reader_.Join();
  report_ = std::move(reading_);
  runLabel_.Text(ChangesRunText(report_));
  // A run without changes can still be exported; what counts is that a run exists.
  export_.Disabled(report_.hasRun ? 0 : 1);
  Relist();
  loaded_ = true;
}

void ChangesWindow::Relist() {
  list_.ClearRows();
  for (const StockChange& change : ListedChanges(report_.changes, filter_.CurrentIndex(), order_.CurrentIndex())) {
    const ChangeLine line = ChangeLineOf(change);
    // The list's columns count from 1 and match the indexes of the line; element 0 is not shown.
    // Rows and cells are added without redrawing, and the list is redrawn once after the loop.
    const int row = list_.AddRow({.text = line[1], .redraw = false});
    list_.SetCellText(row, 2, line[2], false);
    list_.SetCellText(row, 3, line[3], false);
    list_.SetCellText(row, 4, line[4], false);
  }
  list_.RedrawRowsFrom(1);
}

std::string ChangesWindow::ExportCsv() {
  if (!report_.hasRun || !IsOpen()) return {};
  const FolderPickerArgs args{.owner = window_, .title = "请选择变化报告的保存目录", .startFolder = exportFolder_,
                              .name = exportFolder_};
  const std::string folder = pickFolder ? pickFolder(args) : PickFolder(args);
  if (folder.empty()) return {};
  std::string path = folder;
  // A picked drive root such as "D:\" already ends in a separator, so none is added. "D:\out" with
  // the day 2027-01-04 becomes "D:\out\变化报告-2027-01-04.csv".
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  path += "变化报告-" + report_.run.day + ".csv";
  // Writes the unfiltered changes, whatever the list shows at the moment.
  const bool written = WriteChangeCsv(path, report_.changes);
  // A failed write leaves the remembered folder alone, so the next picker starts at the last one
  // that worked.
  if (written) exportFolder_ = folder;
  // With a replaced picker no message box appears, so a caller without a user is not held up; the
  // returned path tells the result.
  if (!pickFolder) {
    MessageBoxArgs style = NoticeStyle();
    style.icon = written ? kIconInformation : kIconWarning;
    DuiMessageBox(window_, written ? "变化已导出：" + path : "变化导出失败：无法写入" + path, style);
  }
  return written ? path : std::string();
}

void ChangesWindow::Close() {
  // Posted rather than sent, so the button's click handler returns before the window starts to
  // close.
  if (IsOpen()) PostMessageW(window_, WM_CLOSE, 0, 0);
}

FilterResult ChangesWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgReportRead:
      OnRead();
      return Handled(0);
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close();
        return Handled(0);
      }
      break;
    case WM_DESTROY:
      // Clearing the handle makes IsOpen false, and the next Open builds a new window. The message
      // itself stays unhandled so that normal destruction goes on.
      if (window == window_) window_ = nullptr;
      break;
  }
  return kNotHandled;
}

}  // namespace vb
