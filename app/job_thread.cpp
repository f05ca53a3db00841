/*
 * Lets a job on a helper thread fill a table and drive a display that belong to the window's
 * thread. RowBuffer collects rows under a mutex, and MirrorInto copies the differences into the
 * real table. JobDisplay carries most calls across with a blocking SendMessageW, while the three
 * progress calls keep just their latest values and post a message. Attach has to come first, as it
 * records the thread id by which calls decide whether to run directly. JobThread runs the job, and
 * its Join keeps serving sent messages so that a blocked display call can finish.
 */
#include "app/job_thread.h"

#include <algorithm>
#include <utility>

namespace vb {

// --- RowBuffer -----------------------------------------------------------------

void RowBuffer::Changed(std::unique_lock<std::mutex>& lock) {
  // One callback covers every change until MirrorInto resets the flag. The caller's lock is
  // released before the callback, which may therefore use the buffer itself.
  if (pending_) return;
  pending_ = true;
  lock.unlock();
  if (changed_) changed_();
}

void RowBuffer::Clear() {
  std::unique_lock lock(mutex_);
  rows_.clear();
  cleared_ = true;
  // With nothing counted as mirrored, rows added from now on are copied as new ones. The noted
  // changes and the row to show are dropped too, as they refer to rows that are gone.
  mirrored_ = 0;
  changedRows_.clear();
  ensureRow_ = 0;
  Changed(lock);
}

int RowBuffer::AddRow() {
  std::unique_lock lock(mutex_);
  rows_.emplace_back();
  const int count = int(rows_.size());
  Changed(lock);
  return count;
}

void RowBuffer::SetCellText(int row, int column, std::string_view text) {
  std::unique_lock lock(mutex_);
  // Rows and columns count from 1; a cell outside the table is ignored without a callback.
  if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return;
  rows_[size_t(row - 1)][size_t(column - 1)] = text;
  // Rows the view lacks are copied whole when they are added. With mirrored_ at 3, a change in row
  // 2 is noted and one in row 5 is not.
  if (row <= mirrored_) changedRows_.insert(row);
  Changed(lock);
}

std::string RowBuffer::GetCellText(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return {};
  return rows_[size_t(row - 1)][size_t(column - 1)];
}

void RowBuffer::AppendCellText(std::string& out, int row, int column) const {
  std::lock_guard lock(mutex_);
  if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return;
  out += rows_[size_t(row - 1)][size_t(column - 1)];
}

int RowBuffer::RowCount() const {
  std::lock_guard lock(mutex_);
  return int(rows_.size());
}

void RowBuffer::EnsureVisible(int row) {
  std::unique_lock lock(mutex_);
  ensureRow_ = row;
  Changed(lock);
}

void RowBuffer::Redraw() {
  std::unique_lock lock(mutex_);
  redraw_ = true;
  Changed(lock);
}

void RowBuffer::MirrorInto(ResultTable& view) {
  // The view's changes may run a frame of the window, which mirrors again:
  // that call returns at once (this one brings the view up to date), where
  // taking the lock a second time would wait for ever.
  if (mirroring_) return;
  mirroring_ = true;
  std::lock_guard lock(mutex_);
  // A writer waiting for the lock during this pass finds the flag reset and raises the callback
  // again, so its change is not lost.
  pending_ = false;
  // The clear goes first: the view's present rows predate it, and the row numbers below count from
  // the emptied table.
  if (cleared_) {
    view.Clear();
    cleared_ = false;
  }
  // Empty texts are copied here as well, since the view may still hold an older text for the cell.
  for (int row : changedRows_) {
    for (int column = 1; column <= kColumnCount; ++column) {
      view.SetCellText(row, column, rows_[size_t(row - 1)][size_t(column - 1)]);
    }
  }
  changedRows_.clear();
  // With mirrored_ at 3 and five rows in the buffer, rows 4 and 5 are added.
  for (int row = mirrored_ + 1; row <= int(rows_.size()); ++row) {
    view.AddRow();
    for (int column = 1; column <= kColumnCount; ++column) {
      const std::string& text = rows_[size_t(row - 1)][size_t(column - 1)];
      if (!text.empty()) view.SetCellText(row, column, text);
    }
  }
  mirrored_ = int(rows_.size());
  // This waits until the rows are added, so that the target exists in the view; a number past the
  // end becomes the last row, and 0 means no request.
  if (ensureRow_ > 0) view.EnsureVisible(std::min(ensureRow_, mirrored_));
  ensureRow_ = 0;
  if (redraw_) view.Redraw();
  redraw_ = false;
  mirroring_ = false;
}

// --- JobDisplay ----------------------------------------------------------------

JobDisplay::JobDisplay() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void JobDisplay::Attach(HWND window, RunDisplay* display) {
  window_ = window;
  windowThread_ = window ? GetWindowThreadProcessId(window, nullptr) : 0;
  display_ = display;
}

bool JobDisplay::OnWindowThread() const { return GetCurrentThreadId() == windowThread_; }

void JobDisplay::Call(const std::function<void()>& call) const {
  if (!display_) return;
  if (OnWindowThread()) {
    call();
    return;
  }
  // One call at a time waits; the message carries no pointer (a message
  // from elsewhere finds no call, or this one).
  std::lock_guard serialise(callMutex_);
  // The pointer stays valid because SendMessageW does not return while the window's thread is
  // running the call, and it is cleared before the next caller gets the mutex.
  waitingCall_ = &call;
  SendMessageW(window_, kMsgJobCall, 0, 0);  // returns at once when the window is gone
  waitingCall_ = nullptr;
}

void JobDisplay::RunWaitingCall() {
  const std::function<void()>* call = waitingCall_;
  // InSendMessage is true only while a message sent by another thread is handled, so a posted
  // kMsgJobCall runs nothing.
  if (call && OnWindowThread() && InSendMessage()) (*call)();
}

void JobDisplay::Keep(std::unique_lock<std::mutex>& lock) {
  // A message already on its way will show this value too, as ShowKept reads whatever is kept when
  // it runs.
  if (posted_) return;
  posted_ = true;
  lock.unlock();
  PostMessageW(window_, kMsgJobChanged, 0, 0);
}

void JobDisplay::ShowKept() {
  Kept kept;
  {
    std::lock_guard lock(mutex_);
    kept = std::move(kept_);
    // A move merely copies the flags and the number, so without this reset old values would be
    // shown again.
    kept_ = Kept{};
    posted_ = false;
  }
  if (!display_) return;
  if (kept.hasValue) display_->SetProgressValue(kept.value);
  if (kept.hasCount) display_->SetCountText(kept.countText);
  if (kept.hasPercent) display_->SetPercentText(kept.percentText);
}

void JobDisplay::Stop() {
  if (stop_) SetEvent(stop_.get());
}

void JobDisplay::Resume() {
  if (stop_) ResetEvent(stop_.get());
}

void JobDisplay::SetStartCaption(std::string_view caption) {
  Call([&] { display_->SetStartCaption(caption); });
}

void JobDisplay::ShowProgress(bool visible) {
  Call([&] { display_->ShowProgress(visible); });
}

void JobDisplay::ShowNotes(bool visible) {
  Call([&] { display_->ShowNotes(visible); });
}

int JobDisplay::SelectedKind() const {
  // This answer stands when Call runs nothing, as without a display or once the window is gone.
  int kind = 0;
  Call([&] { kind = display_->SelectedKind(); });
  return kind;
}

int JobDisplay::SelectedDataNumber() const {
  int number = 1;
  Call([&] { number = display_->SelectedDataNumber(); });
  return number;
}

void JobDisplay::EnableDataNumber(bool enabled) {
  Call([&] { display_->EnableDataNumber(enabled); });
}

void JobDisplay::KeepProgress(const std::function<void(RunDisplay&)>& show, const std::function<void(Kept&)>& keep) {
  if (OnWindowThread()) {
    if (display_) show(*display_);
    return;
  }
  // The value is written under the lock, which Keep then releases before it posts.
  std::unique_lock lock(mutex_);
  keep(kept_);
  Keep(lock);
}

void JobDisplay::SetProgressValue(int value) {
  KeepProgress([&](RunDisplay& d) { d.SetProgressValue(value); },
               [&](Kept& k) {
                 k.value = value;
                 k.hasValue = true;
               });
}

void JobDisplay::SetCountText(std::string_view text) {
  KeepProgress([&](RunDisplay& d) { d.SetCountText(text); },
               [&](Kept& k) {
                 k.countText = text;
                 k.hasCount = true;
               });
}

void JobDisplay::SetPercentText(std::string_view text) {
  KeepProgress([&](RunDisplay& d) { d.SetPercentText(text); },
               [&](Kept& k) {
                 k.percentText = text;
                 k.hasPercent = true;
               });
}

void JobDisplay::ShowInfo(std::string_view message) {
  Call([&] { display_->ShowInfo(message); });
}

bool JobDisplay::Ask(std::string_view question) {
  // A question that cannot be put to the user counts as a no.
  bool yes = false;
  Call([&] { yes = display_->Ask(question); });
  return yes;
}

void JobDisplay::ProcessPendingMessages() {
  // The window thread dispatches by itself while a job runs on its own.
  if (OnWindowThread() && display_) display_->ProcessPendingMessages();
}

void JobDisplay::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  if (OnWindowThread()) {
    if (display_) display_->Pause(milliseconds);
    return;
  }
  // Stop ends this wait early, and later pauses return at once until Resume resets the event.
  if (stop_) WaitForSingleObject(stop_.get(), DWORD(milliseconds));
}

std::string JobDisplay::ChooseExportFolder() {
  std::string folder;
  Call([&] { folder = display_->ChooseExportFolder(); });
  return folder;
}

void JobDisplay::SetExportPath(std::string_view path) {
  Call([&] { display_->SetExportPath(path); });
}

// --- JobThread -----------------------------------------------------------------

JobThread::~JobThread() { Join(); }

DWORD WINAPI JobThread::Main(void* self) {
  auto* t = static_cast<JobThread*>(self);
  try {
    t->job_();
  } catch (...) {
    // Nothing leaves the job; the run ends as it stands.
  }
  // This comes after the catch, so a job that threw also counts as finished.
  SetEvent(t->done_.get());
  return 0;
}

bool JobThread::Start(std::function<void()> job) {
  if (Running()) return false;
  Join();
  if (!done_) done_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done_) return false;
  // The event is still set from the previous job; left so, Running would call the new one finished
  // at once.
  ResetEvent(done_.get());
  job_ = std::move(job);
  thread_.reset(CreateThread(nullptr, 0, Main, this, 0, nullptr));
  return thread_ != nullptr;
}

// The job counts as finished once done_ is set, which can be shortly before its thread ends; Join
// waits for the thread itself.
bool JobThread::Running() const { return thread_ && WaitForSingleObject(done_.get(), 0) != WAIT_OBJECT_0; }

void JobThread::Join() {
  if (!thread_) return;
  // The job may be waiting for a display call on this thread (SendMessageW,
  // also to a window destroyed meanwhile): calls sent to this thread are
  // taken while waiting, nothing else, or both would wait for ever.
  HANDLE thread = thread_.get();
  while (MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    // PeekMessageW delivers pending sent messages to their window procedures itself, so nothing is
    // dispatched here.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  thread_.reset();
}

}  // namespace vb
