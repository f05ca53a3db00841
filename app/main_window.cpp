#include "app/main_window.h"

#include "collect/change_report.h"
#include "collect/history_store.h"

#include <algorithm>

#include "app/skin_colours.h"
#include "app/window_messages.h"
#include "ui/drawing.h"
#include "base/file_io.h"
#include "base/text.h"
#include "collect/run_frame.h"
#include "ui/controls/system_button.h"
#include "ui/dialogs/message_box.h"
#include "ui/gdi_handles.h"
#include "ui/kit.h"

namespace vb {
namespace {

// The percentage over the bar: dark on a light halo.
constexpr Colour kPercentText = 0x202020;

// While a run goes on, frames take at most this share of the window
// thread: drawing competes with the job's thread for the system (under
// Wine a frame of the list costs ten times a record of a fast run).
constexpr double kRunFrameShare = 0.05;
// An export asks for the waiting messages after every row, and looking
// costs a trip to the system each time: the window looks at most this
// often (ms).
constexpr ULONGLONG kDispatchMs = 10;

constexpr char kHintText[] = "注意事项： 主营概念数据号默认2|3 , 主营业务、概念题材自定义";
// The line a kind writes with data number 1, under the notes: kind 1
// always carries its 2 or 3, kind 3 a list of concepts, kind 4 its cost text.
constexpr const char* kFormatTexts[] = {
    "           设置数据号[1],输出格式 0|000001|3|MSCI概念,|0.000 ",
    "           设置数据号[1],输出格式 0|000001|商业银行业务|0.000 ",
    "           设置数据号[1],输出格式 0|000001|MSCI概念,|0.000 ",
    "           设置数据号[1],输出格式 0|000001|行业内:60分, 机构参与度为:35.2%…|0.000 ",
};
constexpr char kIdleCaption[] = "开 始";
constexpr char kExportCaption[] = "导 出";


std::string ProgramFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring folder(path, length);
  const size_t slash = folder.find_last_of(L"\\/");
  folder.resize(slash == std::wstring::npos ? 0 : slash);
  return ToAnsi(folder);
}

// The picture of the list's image list: it only gives the rows their
// height, so it is a blank 32-bit 57 x 22 bitmap.
UniqueBitmap RowPicture() {
  BITMAPINFO info{};
  info.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER), .biWidth = 57, .biHeight = -22, .biPlanes = 1,
                    .biBitCount = 32, .biCompression = BI_RGB};
  void* bits = nullptr;
  return UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}

}  // namespace

std::string FormatHint(int kind) {
  if (kind < 1 || kind > int(std::size(kFormatTexts))) return {};
  return kFormatTexts[kind - 1];
}

std::vector<HWND> OwnedWindows(HWND owner) {
  struct Search {
    HWND owner;
    std::vector<HWND> found;
  } search{owner, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        if (GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window)) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int NoticeIcon(std::string_view message) {
  for (std::string_view word : {"失败", "未完成", "出错", "未找到"}) {
    if (message.find(word) != std::string_view::npos) return kIconWarning;
  }
  return kIconInformation;
}

// --- MainWindow --------------------------------------------------------------

MainWindow::MainWindow(const Settings& settings, RequestWait* requests)
    : settings_(settings),
      runSettings_(settings),
      controller_(runSettings_, rows_, *this, requests),
      history_({.path = settings.history, .fill = settings.fill}) {
  controller_.SetHistory(&history_);
}

MainWindow::~MainWindow() {
  Destroy();
  job_.Join();  // a job still inside a request after a close
}

bool MainWindow::Create(const MainWindowArgs& args) {
  if (window_) return false;
  KitStartup();
  exportFolder_ = ProgramFolder();
  choicesFile_ = args.choicesFile;
  connectionsGiven_ = args.connectionsGiven;
  if (!choicesFile_.empty()) remembered_ = LoadRememberedChoices(choicesFile_);
  log_ = RunLog(args.logFile, "vellbrook");
  controller_.SetLog(args.logFile.empty() ? nullptr : &log_);
  if (!CreateFrame()) return false;
  CreateSelectors();
  SetTitleButtonTips();
  trayAndClose.Install(host, {.endProgram = [this] { return PrepareEnd(); },
                              .restoreDefaultSkin = [this] { RestoreDefaultSkin(); },
                              .runActive = [this] { return Running() && !endedRun_; },
                              .quitOnDestroy = args.quitOnDestroy,
                              .chooseConnections = [this](int connections) {
                                connections_ = connections;
                                RememberChoices();
                              },
                              .openExportFolder = [this] { OpenExportFolder(); },
                              .showChanges = [this] { ShowChanges(); },
                              .exportRecentChanges = [this] { ExportRecentChanges(); },
                              .openLog = args.logFile.empty() ? std::function<void()>() : [this] { OpenLog(); },
                              .confirmationGone = [this] { ShowWaitingEnd(); },
                              .showOpenBox = [this] { return ShowOpenBox(); }});
  CreateProgressControls();
  SetHostCallbacks();
  CreateResultList();
  CreateButtonsAndNotes();
  StackControls();
  ApplyRememberedChoices();
  // Fade in; close with the growing fade.
  host.SetCloseAnimation(kCloseSwell);
  if (args.show) host.ShowAnimated(kShowFade, {.duration = 200});
  return true;
}

bool MainWindow::CreateFrame() {
  const POINT place = FirstPlace();
  window_ = CreateWindowExW(0, kKitWindowClass, ToWide(kMainWindowTitle).c_str(),
                            WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, place.x, place.y,
                            kMainLayout.width, kMainLayout.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (!window_) return false;
  // The random skins start from the clock.
  randomState_ = static_cast<uint32_t>(GetTickCount64()) | 1u;
  // Grey skin, the default title bar with the skin-colour and settings
  // buttons, 250/255 opaque, rounded, not resizable, no soft edges, no blur.
  host.Attach(window_, {.skinColour = kDefaultSkin,
                        .flags = kFlagDefaultSet | kFlagSkinButton | kFlagSettings,
                        .windowAlpha = 250,
                        .pictureLayout = 0,
                        .resizable = 0,
                        .softEdges = 0,
                        .blur = 0});
  return true;
}

POINT MainWindow::FirstPlace() const {
  POINT place{kMainLayout.left, kMainLayout.top};
  if (remembered_.windowPosition) place = {remembered_.windowPosition->left, remembered_.windowPosition->top};
  // The window takes the system's scale when its host is attached.
  const DisplayScale scale = SystemScale();
  return PlaceWithinWorkArea(place, scale.Pixels(float(kMainLayout.width)), scale.Pixels(float(kMainLayout.height)));
}

void MainWindow::CreateSelectors() {
  const LayoutPlace& kinds = kMainLayout.kindSelector;
  kindSelector.Create(window_, {.x = kinds.x, .y = kinds.y, .width = kinds.width, .height = kinds.height,
                                .currentIndex = 1, .items = {std::begin(kKindEntries), std::end(kKindEntries)},
                                .editable = 0});
  kindSelector.OnSelectionChanged([this](int kind) {
    OnKindChanged(kind);
    RememberChoices();
  });
  // The data number waits for kinds 2 to 4.
  std::vector<std::string> numbers;
  for (int n = 1; n <= kDataNumberEntries; ++n) numbers.push_back(std::to_string(n));
  const LayoutPlace& data = kMainLayout.dataNumberSelector;
  dataNumberSelector.Create(window_, {.x = data.x, .y = data.y, .width = data.width, .height = data.height,
                                      .currentIndex = 1, .items = std::move(numbers), .editable = 0});
  dataNumberSelector.Disabled(1);
  dataNumberSelector.OnSelectionChanged([this](int) { RememberChoices(); });
}

void MainWindow::SetTitleButtonTips() {
  for (DuiControl* c = FindControl(window_, nullptr, kTypeSystemButton); c;
       c = FindControl(window_, c, kTypeSystemButton)) {
    const int kind = static_cast<DuiSystemButton*>(c)->kind;
    for (const TitleButtonTip& tip : kTitleButtonTips) {
      if (tip.kind == kind) c->Tooltip(std::string(tip.text));
    }
  }
}

// Hidden until a run starts. The count ends right before the bar; the
// percentage sits over the bar's middle, dark with a light halo, so it
// reads over the track and over the fill alike.
void MainWindow::CreateProgressControls() {
  const LayoutPlace& bar = kMainLayout.runProgressBar;
  runProgressBar.Create(window_, {.x = bar.x, .y = bar.y, .width = bar.width, .height = bar.height, .position = 0,
                                  .minimum = 0, .maximum = 100, .vertical = 0, .rounded = 7, .visible = 0});
  const LayoutPlace& count = kMainLayout.countLabel;
  countLabel.Create(window_, {.x = count.x, .y = count.y, .width = count.width, .height = count.height,
                              .textColour = ToArgb(kLightText), .fontSize = 12, .fontStyle = Gdiplus::FontStyleBold,
                              .alignment = 2, .visible = 0});
  const LayoutPlace& percent = kMainLayout.percentLabel;
  percentLabel.Create(window_, {.x = percent.x, .y = percent.y, .width = percent.width, .height = percent.height,
                                .textColour = ToArgb(kPercentText), .fontSize = 12,
                                .fontStyle = Gdiplus::FontStyleRegular, .alignment = 1,
                                .textEffect = kEffectHalo, .effectColour = ToArgb(0xFFFFFF, 200), .visible = 0});
}

void MainWindow::SetHostCallbacks() {
  host.SetMessageFilter([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Filter(w, m, wp, lp); });
  host.SetFrameCallback([this] { ShowRunNow(); });
  rows_.SetChangedCallback([this] { channel_.Wake(); });
  host.SetClickedCallback([this](HWND, DuiControl* c, WPARAM, LPARAM, int) { OnTitleButtonClicked(c); });
}

// The row images set the list's row height.
void MainWindow::CreateResultList() {
  if (iconList.Create(77, 10)) iconList.AddBitmap(RowPicture().get());
  vb::CreateResultList(window_, resultList, {.rowIcons = iconList.Handle()});
}

void MainWindow::CreateButtonsAndNotes() {
  // The export path, never shown: at first the program's folder.
  const LayoutPlace& path = kMainLayout.exportPathField;
  exportPathField.Create(window_, {.x = path.x, .y = path.y, .width = path.width, .height = path.height,
                                   .text = exportFolder_, .visible = 0});
  const LayoutPlace& start = kMainLayout.startButton;
  startButton.Create(window_, {.x = start.x, .y = start.y, .width = start.width, .height = start.height,
                               .caption = kIdleCaption, .textColour = ToArgb(kButtonCaption)});
  startButton.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { OnStartClicked(); });
  const LayoutPlace& exportPlace = kMainLayout.exportButton;
  exportButton.Create(window_, {.x = exportPlace.x, .y = exportPlace.y, .width = exportPlace.width,
                                .height = exportPlace.height, .caption = kExportCaption, .textColour = ToArgb(kButtonCaption)});
  exportButton.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { OnExportClicked(); });
  const SkinTextColours colours = TextColoursFor(kDefaultSkin);
  const LayoutPlace& hint = kMainLayout.hintLabel;
  hintLabel.Create(window_, {.x = hint.x, .y = hint.y, .width = hint.width, .height = hint.height, .text = kHintText,
                             .textColour = colours.notes, .alignment = 0});
  hintLabel.VerticalAlignment(1);
  const LayoutPlace& format = kMainLayout.formatLabel;
  formatLabel.Create(window_, {.x = format.x, .y = format.y, .width = format.width, .height = format.height,
                               .text = FormatHint(kKindMainConcept), .textColour = colours.notes});
}

// The progress texts over the bar, the list under everything.
void MainWindow::StackControls() {
  countLabel.ZOrder();
  percentLabel.ZOrder();
  resultList.ZOrder(2);
  exportPathField.ZOrder();
}

// The choices of the last session: kind, data number, export folder, skin,
// connections (the place was taken when the window was made).
void MainWindow::ApplyRememberedChoices() {
  if (!choicesFile_.empty()) {
    SelectKind(remembered_.kind);
    SelectDataNumber(remembered_.dataNumber);
    if (!remembered_.exportFolder.empty()) {
      exportFolder_ = remembered_.exportFolder;
      exportedBefore_ = true;
    }
    const Colour skin = ReadableSkin(remembered_.skinColour) ? remembered_.skinColour : kDefaultSkin;
    if (skin != host.skinColour) ApplySkin(skin, 0);
    if (!connectionsGiven_) connections_ = remembered_.connections;
  }
  trayAndClose.EnableOpenFolder(exportedBefore_);
  trayAndClose.MarkConnections(connections_ > 0 ? connections_ : settings_.connections);
}

void MainWindow::Destroy() {
  if (!window_) return;
  RememberPlace();
  controller_.CancelRun();
  channel_.Stop();
  HWND window = window_;
  DestroyWindow(window);  // the host detaches and destroys the controls; WM_DESTROY clears window_
  window_ = nullptr;
}

FilterResult MainWindow::Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgJobChanged:
      host.RequestFrameCallback();
      return Handled(0);
    case kMsgJobEnded:
      OnJobEnded();
      return Handled(0);
    case WM_EXITSIZEMOVE:
      RememberPlace();
      break;
    case WM_DESTROY:
      window_ = nullptr;
      break;
  }
  // Closing asks first; the tray icons go with the window, which quits.
  return trayAndClose.Filter(window, message, wParam, lParam);
}

// --- handlers ----------------------------------------------------------------

void MainWindow::OnStartClicked() {
  if (closing_ || !window_ || job_.Running()) return;  // one run at a time
  // No job runs now: the settings as they stand, and the menu's choice.
  runSettings_ = settings_;
  if (connections_ > 0) runSettings_.connections = connections_;
  const std::optional<RunRequest> request = controller_.StartRun();  // none during a run or an export
  if (!request) return;
  LockSelectors(true);
  channel_.Open(window_, *request);
  host.frameShare = kRunFrameShare;
  const bool started = job_.Start([this, request = *request] { channel_.End(controller_.RunJob(request, channel_)); });
  if (!started) {
    host.frameShare = 1.0;
    LockSelectors(false);
    ++handlers_;
    controller_.EndRun(ThrownRun("无法启动采集线程"));
    --handlers_;
  }
}

void MainWindow::OnJobEnded() {
  if (!window_) return;
  ShowRunNow();
  TakeRunEnd();
  // One box at a time: what waits (the run's message, then a quit
  // question asked meanwhile) comes once the open box has gone (its
  // handler posts kMsgJobEnded again).
  if (BoxOpen()) return;
  if (endedRun_) {
    const RunOutcome outcome = *std::exchange(endedRun_, std::nullopt);
    ++handlers_;
    controller_.EndRun(outcome);  // shows the message
    --handlers_;
    if (closing_) {
      trayAndClose.EndProgram();
      return;
    }
  }
  trayAndClose.AskIfWaiting();
}

void MainWindow::TakeRunEnd() {
  if (endedRun_) return;
  std::optional<RunOutcome> outcome = channel_.TakeEnd();
  if (!outcome) return;
  job_.Join();  // it has handed over its last word: it is returning
  host.frameShare = 1.0;
  resultList.Redraw();  // once after the last record
  LockSelectors(false);
  endedRun_ = std::move(outcome);
  // An open quit question no longer speaks of a run.
  trayAndClose.RunEnded();
}

bool MainWindow::BoxOpen() const { return handlers_ > 0 || trayAndClose.ConfirmationOpen(); }

bool MainWindow::ShowOpenBox() {
  if (handlers_ == 0 || !window_) return false;
  // The box may own a box of its own (the picker's error): each comes
  // above its owner, and the innermost takes the keys.
  HWND front = nullptr;
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<HWND> owned = OwnedWindows(front ? front : window_);
    std::erase(owned, trayAndClose.Dimming());
    if (owned.empty()) break;
    front = owned.front();
    SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (front) SetForegroundWindow(front);
  return true;  // a handler waits for the user or writes: the quit question waits too
}

void MainWindow::ShowWaitingEnd() {
  if (window_ && (endedRun_ || trayAndClose.QuitWaiting())) PostMessageW(window_, kMsgJobEnded, 0, 0);
}

void MainWindow::OnExportClicked() {
  if (closing_ || !window_) return;
  ++handlers_;
  controller_.ExportResults();
  --handlers_;
  ShowWaitingEnd();
  if (controller_.LastExport().result == ExportResult::Written) {
    exportedBefore_ = true;
    trayAndClose.EnableOpenFolder(true);
    RememberChoices(true);
  }
  if (closing_) trayAndClose.EndProgram();
}

void MainWindow::OnKindChanged(int kind) {
  controller_.OnKindChanged(kind);
  formatLabel.Text(FormatHint(kind));
}

void MainWindow::LockSelectors(bool locked) {
  kindSelector.Disabled(locked ? 1 : 0);
  if (locked) {
    dataNumberSelector.Disabled(1);
  } else {
    controller_.OnKindChanged(SelectedKind());  // the data number for kinds 2 to 4
  }
}

void MainWindow::OnTitleButtonClicked(DuiControl* control) {
  if (!control || control->type != kTypeSystemButton) return;
  switch (static_cast<DuiSystemButton*>(control)->kind) {
    case kFlagSkinButton: {
      // Another readable colour than the one shown.
      Colour skin = host.skinColour;
      for (int i = 0; i < 8 && skin == host.skinColour; ++i) skin = RandomReadableSkin(randomState_);
      ApplySkin(skin, 1);
      RememberChoices();
      break;
    }
    case kFlagSettings:
      trayAndClose.TrayMenu().Popup(window_);  // at the mouse
      break;
    default:
      break;
  }
}

void MainWindow::EndProgram() {
  if (!window_) return;
  // The run ends at its next step from now, and its rests at once.
  controller_.CancelRun();
  channel_.Stop();
  trayAndClose.EndProgram();
}

bool MainWindow::PrepareEnd() {
  closing_ = true;
  controller_.CancelRun();
  channel_.Stop();
  CloseOwnedWindows();
  return handlers_ == 0;
}

void MainWindow::CloseOwnedWindows() {
  for (HWND owned : OwnedWindows(window_)) PostMessageW(owned, WM_CLOSE, 0, 0);
}

void MainWindow::ShowMainWindow() { trayAndClose.ShowMainWindow(); }

void MainWindow::OpenExportFolder() {
  if (!exportedBefore_) return;
  if (openFolder) {
    openFolder(exportFolder_);
  } else {
    OpenFolderWindow(exportFolder_);
  }
}

std::string MainWindow::HistoryFile() const {
  return settings_.history.empty() ? std::string() : ExpandedPath(settings_.history);
}

void MainWindow::ShowChanges() {
  if (closing_ || !window_) return;
  if (BoxOpen()) {
    ShowMainWindow();  // one box at a time: the open one comes to the front
    return;
  }
  if (HistoryFile().empty()) {
    ShowNotice("未使用历史记录（--no-history），没有可查看的变化");
    return;
  }
  changesWindow.pickFolder = pickFolder;
  changesWindow.Open(window_, HistoryFile());
}

void MainWindow::ExportRecentChanges() {
  if (closing_ || !window_) return;
  if (BoxOpen()) {
    ShowMainWindow();  // one box at a time: the open one comes to the front
    return;
  }
  const std::string file = HistoryFile();
  if (file.empty()) {
    ShowNotice("未使用历史记录（--no-history），没有可导出的变化");
    return;
  }
  const FolderPickerArgs args{.owner = window_, .title = kFolderPickerTitle, .startFolder = ExportStartFolder(),
                              .name = ExportStartFolder()};
  ++handlers_;
  const std::string folder = pickFolder ? pickFolder(args) : PickFolder(args);
  std::string path, problem;
  int lines = 0;
  if (!folder.empty()) {
    // The history is read and the file written on a helper thread; the
    // window goes on meanwhile.
    const int dataNumber = SelectedDataNumber(), runs = settings_.changeRuns;
    UniqueKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    JobThread writer;
    const bool started = writer.Start([&] {
      HistoryOpen opened = HistoryStore::Open(file);
      if (opened.store) {
        path = WriteRecentChanges(*opened.store, folder, runs, dataNumber, &lines);
        if (path.empty()) problem = "无法写入" + folder;
      } else {
        problem = opened.problem;
      }
      SetEvent(done.get());
    });
    if (started) WaitDispatching(done.get(), std::nullopt);
    writer.Join();
    if (!started) problem = "无法启动写入";
  }
  --handlers_;
  if (closing_) {
    trayAndClose.EndProgram();  // the end waited for this handler
    return;
  }
  if (folder.empty()) {
    ShowWaitingEnd();
    return;
  }
  ShowNotice(path.empty() ? "近期变化导出失败：" + problem
                          : "近期变化导出完成！共" + std::to_string(lines) + "行，已保存到：" + path);
}

void MainWindow::ShowNotice(const std::string& message) {
  ++handlers_;
  ShowInfo(message);
  --handlers_;
  if (closing_) {
    trayAndClose.EndProgram();
    return;
  }
  ShowWaitingEnd();
}

void MainWindow::OpenLog() {
  if (log_.Path().empty()) return;
  if (openLogFile) {
    openLogFile(log_.Path());
  } else {
    OpenTextFileWindow(log_.Path());
  }
}

void MainWindow::ApplySkin(Colour skin, int mode) {
  host.SetSkin(std::string(), skin, mode, true);
  const SkinTextColours colours = TextColoursFor(skin);
  if (host.titleLabel) host.titleLabel->TextColour(colours.title);
  hintLabel.TextColour(colours.notes);
  formatLabel.TextColour(colours.notes);
  countLabel.TextColour(colours.count);
  startButton.TextColour(colours.buttons);
  exportButton.TextColour(colours.buttons);
}

void MainWindow::RestoreDefaultSkin() {
  if (!window_) return;
  ApplySkin(kDefaultSkin, 1);
  RememberChoices();
}

void MainWindow::RememberPlace() {
  if (!window_ || IsIconic(window_) || !IsWindowVisible(window_)) return;
  RECT r{};
  if (!GetWindowRect(window_, &r)) return;
  windowPosition_ = WindowPosition{.left = r.left, .top = r.top};
  RememberChoices();
}

void MainWindow::RememberChoices(bool exported) {
  if (choicesFile_.empty()) return;
  // The connections only once chosen in the menu: until then the setting
  // applies, and a given setting leaves the remembered choice as it was.
  const RememberedChoices now{.exportFolder = exported ? exportFolder_ : remembered_.exportFolder,
                              .kind = SelectedKind(),
                              .dataNumber = SelectedDataNumber(),
                              .skinColour = host.skinColour,
                              .windowPosition = windowPosition_ ? windowPosition_ : remembered_.windowPosition,
                              .connections = connections_ > 0 ? connections_ : remembered_.connections};
  if (now == remembered_) return;
  remembered_ = now;
  SaveRememberedChoices(choicesFile_, now);  // a choice that cannot be kept is no reason to stop
}

void MainWindow::SelectKind(int kind) {
  kindSelector.CurrentIndex(kind);
  OnKindChanged(kindSelector.CurrentIndex());
}

void MainWindow::SelectDataNumber(int dataNumber) { dataNumberSelector.CurrentIndex(dataNumber); }

std::string MainWindow::ExportStartFolder() const { return exportFolder_; }

// --- RunDisplay --------------------------------------------------------------

void MainWindow::SetStartCaption(std::string_view caption) { startButton.Caption(std::string(caption)); }

void MainWindow::ShowProgress(bool visible) {
  runProgressBar.Visible(visible ? 1 : 0);
  countLabel.Visible(visible ? 1 : 0);
  percentLabel.Visible(visible ? 1 : 0);
}

void MainWindow::ShowNotes(bool visible) {
  hintLabel.Visible(visible ? 1 : 0);
  formatLabel.Visible(visible ? 1 : 0);
}

int MainWindow::SelectedKind() const { return kindSelector.currentIndex; }

int MainWindow::SelectedDataNumber() const { return dataNumberSelector.currentIndex; }

void MainWindow::EnableDataNumber(bool enabled) { dataNumberSelector.Disabled(enabled ? 0 : 1); }

// The job's progress arrives here once per frame (the channel keeps it in
// between), so it goes on the controls at once.
void MainWindow::SetProgressValue(int value) {
  if (value != runProgressBar.position) runProgressBar.Position(value);
}

void MainWindow::SetCountText(std::string_view text) { countLabel.Text(std::string(text)); }

void MainWindow::SetPercentText(std::string_view text) { percentLabel.Text(std::string(text)); }

void MainWindow::ShowRunNow() {
  if (!window_) return;
  channel_.Take(*this);
  resultView.Update(rows_);
}

void MainWindow::ShowInfo(std::string_view message) {
  if (closing_ || !window_) return;
  MessageBoxArgs style = NoticeStyle();
  style.icon = NoticeIcon(message);
  DuiMessageBox(window_, std::string(message), style);
}

bool MainWindow::Ask(std::string_view question) {
  if (closing_ || !window_) return false;
  if (answerQuestion) return answerQuestion(std::string(question));
  // 是 and 否, the focus on 否 (the rightmost): Enter keeps the old file.
  MessageBoxArgs args = NoticeStyle();
  args.kind = 4;
  args.icon = kIconQuestion;
  return DuiMessageBox(window_, std::string(question), args) == kResultYes;
}

void MainWindow::ProcessPendingMessages() {
  const ULONGLONG now = GetTickCount64();
  if (now - dispatchedAt_ < kDispatchMs) return;
  dispatchedAt_ = now;
  if (!DispatchPendingMessages()) EndProgram();  // a quit message: the program is ending
}

void MainWindow::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  if (WaitDispatching(nullptr, static_cast<DWORD>(milliseconds), [this] { return closing_; }) == WaitEnd::Quit) {
    EndProgram();
  }
}

std::string MainWindow::ChooseExportFolder() {
  if (closing_ || !window_) return {};
  // The last export's folder is also in the name box: Enter exports there again.
  const FolderPickerArgs args{.owner = window_,
                              .title = kFolderPickerTitle,
                              .startFolder = exportFolder_,
                              .name = exportedBefore_ ? exportFolder_ : std::string()};
  std::string folder = pickFolder ? pickFolder(args) : PickFolder(args);
  // Only a folder that is there was chosen: a picker closed with Cancel
  // after it refused a typed path may still hand that path back.
  if (!folder.empty() && !FolderExists(folder)) folder.clear();
  return folder;
}

void MainWindow::SetExportPath(std::string_view path) {
  exportPathField.Text(std::string(path));
  const size_t slash = path.find_last_of('\\');
  if (slash != std::string_view::npos) exportFolder_ = path.substr(0, slash);
}

}  // namespace vb
