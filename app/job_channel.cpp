/*
 * Carries a job's display calls from its own thread to the window thread, and runs that job. The
 * job's calls are queued by Keep under a mutex and announced with a posted message; the window
 * thread then replays them on the real display through Take and fetches the outcome with TakeEnd.
 * Open has to precede each run, as it clears what the last one left, including the stop signal.
 * JobThread holds one job at a time and signals its end through running_ and ended_.
 */
#include "app/job_channel.h"

#include <chrono>
#include <utility>

#include "app/window_messages.h"

namespace vb {

// --- JobChannel ------------------------------------------------------------------

JobChannel::JobChannel() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void JobChannel::Open(HWND window, const RunRequest& request) {
  {
    std::lock_guard lock(mutex_);
    window_ = window;
    request_ = request;
    calls_.clear();
    progressFrom_ = 0;
    woken_ = false;
    end_.reset();
  }
  if (stop_) ResetEvent(stop_.get());
}

void JobChannel::Post(UINT message) const {
  if (window_) PostMessageW(window_, message, 0, 0);  // fails quietly once the window is gone
}

void JobChannel::Wake() {
  {
    std::lock_guard lock(mutex_);
    // One message covers a whole batch: further calls post nothing until Take clears the flag, so
    // a fast job cannot flood the message queue.
    if (woken_) return;
    woken_ = true;
  }
  Post(kMsgJobChanged);
}

bool JobChannel::IsProgress(Call::What what) {
  return what == Call::What::Value || what == Call::What::Count || what == Call::What::Percent;
}

// Value 1, Count "1/9", Value 2 leaves Value 2 and Count "1/9" in the queue. An Info call then
// moves progressFrom_ to 3, so a following Value 3 is appended and is not shown ahead of the
// message.
void JobChannel::Keep(Call call) {
  {
    std::lock_guard lock(mutex_);
    bool replaced = false;
    if (IsProgress(call.what)) {
      // Between two other calls only the latest value of each progress
      // control matters.
      for (size_t i = progressFrom_; i < calls_.size(); ++i) {
        if (calls_[i].what == call.what) {
          calls_[i] = std::move(call);
          replaced = true;
          break;
        }
      }
      if (!replaced) calls_.push_back(std::move(call));
    } else {
      calls_.push_back(std::move(call));
      progressFrom_ = calls_.size();
    }
  }
  Wake();
}

void JobChannel::End(const RunOutcome& outcome) {
  {
    std::lock_guard lock(mutex_);
    // Stored before the post, so the handler of the message finds it.
    end_ = outcome;
  }
  Post(kMsgJobEnded);
}

void JobChannel::Take(JobDisplay& display) {
  std::vector<Call> calls;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short: the display runs without it, so the job can go on queueing. A
    // call that arrives during the replay finds woken_ false and posts a new message.
    calls.swap(calls_);
    progressFrom_ = 0;
    woken_ = false;
  }
  for (const Call& call : calls) {
    switch (call.what) {
      case Call::What::Caption: display.SetStartCaption(call.text); break;
      case Call::What::Progress: display.ShowProgress(call.value != 0); break;
      case Call::What::Notes: display.ShowNotes(call.value != 0); break;
      case Call::What::Value: display.SetProgressValue(call.value); break;
      case Call::What::Count: display.SetCountText(call.text); break;
      case Call::What::Percent: display.SetPercentText(call.text); break;
      case Call::What::Info: display.ShowInfo(call.text); break;
    }
  }
}

std::optional<RunOutcome> JobChannel::TakeEnd() {
  std::lock_guard lock(mutex_);
  // Hands the outcome out once; a second call gets nullopt.
  return std::exchange(end_, std::nullopt);
}

void JobChannel::Stop() {
  // The event is manual-reset and stays set until Open, so it ends the current Pause and makes
  // later ones return at once.
  if (stop_) SetEvent(stop_.get());
}

void JobChannel::SetStartCaption(std::string_view caption) {
  Keep({.what = Call::What::Caption, .text = std::string(caption)});
}

void JobChannel::ShowProgress(bool visible) { Keep({.what = Call::What::Progress, .value = visible ? 1 : 0}); }

void JobChannel::ShowNotes(bool visible) { Keep({.what = Call::What::Notes, .value = visible ? 1 : 0}); }

void JobChannel::SetProgressValue(int value) { Keep({.what = Call::What::Value, .value = value}); }

void JobChannel::SetCountText(std::string_view text) { Keep({.what = Call::What::Count, .text = std::string(text)}); }

void JobChannel::SetPercentText(std::string_view text) {
  Keep({.what = Call::What::Percent, .text = std::string(text)});
}

void JobChannel::ShowInfo(std::string_view message) { Keep({.what = Call::What::Info, .text = std::string(message)}); }

void JobChannel::Pause(int milliseconds) {
  if (milliseconds > 0 && stop_) WaitForSingleObject(stop_.get(), DWORD(milliseconds));
}

// --- JobThread -------------------------------------------------------------------

JobThread::~JobThread() { Join(); }

void JobThread::Main() {
  try {
    job_();
  } catch (...) {
    // The controller turns a job's exception into its outcome; nothing
    // else may leave the thread.
  }
  {
    // The flag changes under the lock that Join holds while testing it; otherwise the wake could
    // fall between that test and the wait, and be missed.
    std::lock_guard lock(endLock_);
    running_.store(false, std::memory_order_release);
  }
  ended_.WakeAll();
}

bool JobThread::Start(std::function<void()> job) {
  if (Running()) return false;
  Join();
  job_ = std::move(job);
  // Set before the thread exists: a very short job could otherwise clear the flag first and leave
  // it stuck at true.
  running_.store(true, std::memory_order_release);
  try {
    thread_ = std::jthread([this] { Main(); });
  } catch (...) {
    running_.store(false, std::memory_order_release);
    return false;  // no thread to be had
  }
  return true;
}

// Acquire pairs with the release in Main, so whoever sees false also sees what the job wrote.
bool JobThread::Running() const { return running_.load(std::memory_order_acquire); }

void JobThread::Join() { Join(SlimCondition::kForever); }

// False means the time ran out; the thread goes on and can be joined later. Without a thread the
// result is true at once.
bool JobThread::Join(DWORD milliseconds) {
  if (!thread_.joinable()) return true;
  if (milliseconds != SlimCondition::kForever) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::lock_guard lock(endLock_);
    // A wake may come without the job having ended, so the flag is tested again and only the time
    // left is waited.
    while (running_.load(std::memory_order_acquire)) {
      const unsigned long left = MillisecondsUntil(deadline);
      if (left == 0) return false;
      ended_.Wait(endLock_, left);
    }
  }
  thread_.join();
  return true;
}

}  // namespace vb
