// The one-way channel from the window's collection job to the window.
//
// The window runs its job on a thread of its own (`JobThread`), which sends
// its requests itself, one after the other, exactly as the console twin
// does. The job never waits for the window (the class tells the steps).
// Nothing in the channel blocks the job for the window, and the window's
// own message loop is the only loop during a run. `Stop` (the program is
// closing) ends a rest of the job at once and keeps the next ones from
// starting; the run itself is cancelled through the controller.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/slim_sync.h"
#include "base/unique.h"
#include "collect/controller.h"
#include "collect/job_display.h"

namespace vb {

// The steps of a run through the channel:
//  - before the job starts, the window thread reads the kind and the data
//    number (CollectionController::StartRun) and opens the channel with
//    them (`Open`), so the job asks the window nothing;
//  - the job's display is the channel (`JobChannel`, a JobDisplay): every
//    call (captions, showing and hiding, progress) is kept in the job's
//    order, and the first one since the window last took them posts
//    kMsgJobChanged (app/window_messages.h);
//    the rows go into the shared result table (collect/result_table.h),
//    whose change callback rings the same bell (`Wake`);
//  - the window thread takes what was kept at its next frame (`Take`):
//    the calls run on the window's own display in the job's order, with
//    a run of progress calls shortened to its latest values;
//  - the job's outcome is the last thing it hands over (`End`, which posts
//    kMsgJobEnded); the window thread takes the calls before it, then the
//    outcome (`TakeEnd`), and shows its message itself
//    (CollectionController::EndRun).
class JobChannel final : public JobDisplay {
 public:
  JobChannel();

  // --- the window thread ---
  // Before the job starts: where to post (not owned) and what the
  // selectors said; forgets what an earlier run left and undoes Stop.
  void Open(HWND window, const RunRequest& request);
  // Runs every call kept since the last Take on `display`, in order.
  void Take(JobDisplay& display);
  // The job's outcome once it has handed it over (take the calls first).
  std::optional<RunOutcome> TakeEnd();
  // Ends a rest at once and keeps the next ones from starting.
  void Stop();

  // --- the job's thread ---
  // Asks the window to take what waits (once until it has).
  void Wake();
  // The job's last word: its outcome; posts kMsgJobEnded.
  void End(const RunOutcome& outcome);

  // What the selectors said at the start.
  int SelectedKind() const { return request_.kind; }
  int SelectedDataNumber() const { return request_.dataNumber; }

  // JobDisplay, for the job: the calls are kept; Pause waits (ended by
  // Stop); nothing else waits.
  void SetStartCaption(std::string_view caption) override;
  void ShowProgress(bool visible) override;
  void ShowNotes(bool visible) override;
  void SetProgressValue(int value) override;
  void SetCountText(std::string_view text) override;
  void SetPercentText(std::string_view text) override;
  void ShowInfo(std::string_view message) override;  // kept like the rest
  void ProcessPendingMessages() override {}          // the window dispatches by itself
  void Pause(int milliseconds) override;

 private:
  // One kept display call.
  struct Call {
    enum class What { Caption, Progress, Notes, Value, Count, Percent, Info };
    What what = What::Caption;
    int value = 0;     // Value; Progress and Notes: 1 or 0
    std::string text;  // Caption, Count, Percent, Info (UTF-8)
  };
  static bool IsProgress(Call::What what);
  void Keep(Call call);
  // Posts `message` unless the window is gone; outside the lock.
  void Post(UINT message) const;

  HWND window_ = nullptr;  // not owned
  RunRequest request_;     // the selectors at the start (set before the job starts)
  UniqueKernelHandle stop_;  // owned: manual-reset event, set while closing

  SlimLock mutex_;
  std::vector<Call> calls_;    // kept since the last Take, in the job's order
  size_t progressFrom_ = 0;    // calls_[progressFrom_..] are progress calls only
  bool woken_ = false;         // kMsgJobChanged is on its way
  std::optional<RunOutcome> end_;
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
  // Waits for the job to return and lets its thread go. The job never
  // waits for the window, so this is a plain wait.
  void Join();
  // The same, waiting at most `milliseconds`; true when the thread has
  // returned (or none was kept), false when the job still runs.
  bool Join(DWORD milliseconds);

 private:
  void Main();

  std::jthread thread_;             // not joinable when no thread is kept
  std::atomic<bool> running_{false};  // the job has not returned yet
  SlimLock endLock_;                  // guards the end of the job for a timed Join
  SlimCondition ended_;               // woken when running_ turns false
  std::function<void()> job_;
};

}  // namespace vb
