// Running the window's collection job on a thread of its own.
//
// `JobThread` runs the job (the controller's RunSelectedJob) on one helper
// thread, which sends its requests itself, one after the other, exactly as
// the console twin does: no request waits for the window, and the window
// never waits for a request. What the job gives its table and display
// reaches the window thread in two ways:
// - rows and progress, which change with every record, are kept under a
//   lock (`RowBuffer`, and the progress in `JobDisplay`); the first change
//   after the window took them posts the window one message, and the
//   window takes them at its next frame;
// - everything else the job asks of its display (captions, showing and
//   hiding, the selected kind, the completion message) is a call that runs
//   on the window thread while the job waits for it (SendMessageW), after
//   the window has taken what was kept, so it sees it all in the job's
//   order.
// The export, the selectors and the start button run on the window thread;
// the export reads the rows from `RowBuffer` under its lock, so an export
// during a run writes the rows collected so far. Called on the window
// thread, `JobDisplay` hands every call straight to the window's display.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collect/result_table.h"
#include "collect/run_display.h"

namespace vb {

// A kernel handle (event, thread), closed with its owner.
struct KernelHandleCloser {
  void operator()(HANDLE handle) const {
    if (handle) CloseHandle(handle);
  }
};
using UniqueKernelHandle = std::unique_ptr<void, KernelHandleCloser>;

// Messages of the window that `JobDisplay` and `RowBuffer` send and post.
inline constexpr UINT kMsgJobChanged = WM_APP + 2;  // posted: rows or progress wait to be taken
inline constexpr UINT kMsgJobCall = WM_APP + 3;     // sent: run the job's waiting display call

// The rows of the window's runs: the table the jobs and the export use.
// Safe to use from any thread; `MirrorInto` brings the window's list up to
// date on the window thread.
class RowBuffer final : public ResultTable {
 public:
  // Runs, on the writing thread and outside the lock, after the first
  // change since the last MirrorInto.
  void SetChangedCallback(std::function<void()> changed) { changed_ = std::move(changed); }

  void Clear() override;
  int AddRow() override;
  void SetCellText(int row, int column, std::string_view text) override;
  std::string GetCellText(int row, int column) const override;
  void AppendCellText(std::string& out, int row, int column) const override;
  int RowCount() const override;
  void EnsureVisible(int row) override;
  void Redraw() override;

  // Window thread: gives `view` what it lacks (cleared rows, new rows,
  // changed cells, the row to show, a repaint).
  void MirrorInto(ResultTable& view);

 private:
  void Changed(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::vector<std::array<std::string, kColumnCount>> rows_;  // UTF-8 cells
  // What the view lacks.
  bool cleared_ = false;
  int mirrored_ = 0;           // rows the view has
  std::set<int> changedRows_;  // rows it has whose cells changed since
  int ensureRow_ = 0;          // 0: none
  bool redraw_ = false;
  bool pending_ = false;       // changed_ was called; MirrorInto has not run since
  bool mirroring_ = false;     // MirrorInto runs (window thread only)
  std::function<void()> changed_;
};

// The display of the window's job: see the top of this file.
class JobDisplay final : public RunDisplay {
 public:
  JobDisplay();
  // `window` runs the calls (kMsgJobCall) and takes the progress
  // (kMsgJobChanged); `display` is the window's own display (not owned).
  void Attach(HWND window, RunDisplay* display);
  // Window thread: gives the window's display the progress kept since.
  void ShowKept();
  // Window thread, on kMsgJobCall: runs the waiting call.
  void RunWaitingCall();
  // Ends a rest at once and keeps the next ones from starting (the
  // program is closing); Resume undoes it for the next run.
  void Stop();
  void Resume();

  void SetStartCaption(std::string_view caption) override;
  void ShowProgress(bool visible) override;
  void ShowNotes(bool visible) override;
  int SelectedKind() const override;
  int SelectedDataNumber() const override;
  void EnableDataNumber(bool enabled) override;
  void SetProgressValue(int value) override;
  void SetCountText(std::string_view text) override;
  void SetPercentText(std::string_view text) override;
  void ShowInfo(std::string_view message) override;
  bool Ask(std::string_view question) override;
  void ProcessPendingMessages() override;
  void Pause(int milliseconds) override;
  std::string ChooseExportFolder() override;
  void SetExportPath(std::string_view path) override;

 private:
  bool OnWindowThread() const;
  // Runs `call` on the window thread and returns when it has run (at once
  // when that is this thread; not at all once the window is gone).
  void Call(const std::function<void()>& call) const;
  struct Kept;
  // On the window thread the change goes straight to the window's display;
  // elsewhere it is kept for the next frame.
  void KeepProgress(const std::function<void(RunDisplay&)>& show, const std::function<void(Kept&)>& keep);
  // Asks the window to take the kept progress, once until it has (the
  // lock is let go before the message is posted).
  void Keep(std::unique_lock<std::mutex>& lock);

  HWND window_ = nullptr;         // not owned
  DWORD windowThread_ = 0;
  RunDisplay* display_ = nullptr; // not owned
  UniqueKernelHandle stop_;       // owned: manual-reset event, set while closing

  mutable std::mutex mutex_;
  // The progress kept for the window; what is set goes on at the next frame.
  struct Kept {
    int value = 0;
    std::string countText, percentText;  // UTF-8
    bool hasValue = false, hasCount = false, hasPercent = false;
  };
  Kept kept_;
  bool posted_ = false;  // kMsgJobChanged is on its way
  // The call waiting for the window thread (guarded by callMutex_).
  mutable std::mutex callMutex_;
  mutable std::atomic<const std::function<void()>*> waitingCall_{nullptr};
};

// One job on one helper thread at a time.
class JobThread {
 public:
  JobThread() = default;
  ~JobThread();  // waits for a running job
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Starts `job` on a new thread; false when one still runs or no thread
  // could be had.
  bool Start(std::function<void()> job);
  bool Running() const;
  // Signalled when the job has returned; null before the first start.
  HANDLE Done() const { return done_.get(); }
  // Waits for the job to return and lets its thread go; display calls the
  // job sends to this thread meanwhile are taken.
  void Join();

 private:
  UniqueKernelHandle thread_;  // owned: null when no thread is kept
  UniqueKernelHandle done_;    // owned: manual-reset, signalled when the job returned
  std::function<void()> job_;
  static DWORD WINAPI Main(void* self);
};

}  // namespace vb
