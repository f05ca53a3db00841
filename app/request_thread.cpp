#include "app/request_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace vb {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

// What the window thread and the helper thread share. The window thread
// fills `job` and the in/out texts, the helper runs it and signals `done`;
// the window thread reads the results only after that. A retired worker's
// thread ends after its request, and nobody reads its results.
struct RequestThread::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  UniqueHandle done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // owned; auto-reset
  std::optional<FetchArgs> job;  // waiting for the helper
  bool retired = false;          // guarded by mutex

  // The request's in/out texts and results; its FetchArgs point here.
  std::string body, cookies, responseCookies, headers, responseHeaders;
  int status = 0;
  bool answered = false;

  static void Serve(std::shared_ptr<Worker> worker) {
    Worker& w = *worker;
    for (;;) {
      FetchArgs args;
      {
        std::unique_lock lock(w.mutex);
        w.wake.wait(lock, [&] { return w.job.has_value() || w.retired; });
        if (!w.job) return;
        args = std::move(*w.job);
        w.job.reset();
      }
      std::string body = vb::Fetch(args);  // no exception leaves Fetch
      {
        std::lock_guard lock(w.mutex);
        if (w.retired) return;
        w.body = std::move(body);
      }
      SetEvent(w.done.get());
    }
  }

  void Retire() {
    {
      std::lock_guard lock(mutex);
      retired = true;
    }
    wake.notify_one();
  }
};

bool DispatchPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

WaitEnd WaitDispatching(HANDLE handle, std::optional<DWORD> timeoutMs, const std::function<bool()>& stop) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return WaitEnd::Quit;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (stop && stop()) return WaitEnd::Stopped;
    }
    if (stop && stop()) return WaitEnd::Stopped;
    DWORD wait = INFINITE;
    if (timeoutMs) {
      const ULONGLONG elapsed = GetTickCount64() - start;
      if (elapsed >= *timeoutMs) return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? WaitEnd::Signalled
                                                                                                  : WaitEnd::TimedOut;
      wait = static_cast<DWORD>(*timeoutMs - elapsed);
    }
    // MWMO_INPUTAVAILABLE: wake for messages that were already waiting too,
    // not only for ones that arrive from now on.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(handle ? 1 : 0, handle ? &handle : nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (handle && result == WAIT_OBJECT_0) return WaitEnd::Signalled;
    if (result == WAIT_FAILED) Sleep(1);  // never spin on a broken wait
  }
}

RequestThread::RequestThread(std::function<bool()> stop) : stop_(std::move(stop)) {}

RequestThread::~RequestThread() {
  if (worker_) worker_->Retire();
}

std::shared_ptr<RequestThread::Worker> RequestThread::StartWorker() {
  try {
    auto worker = std::make_shared<Worker>();
    if (!worker->done) return nullptr;
    std::thread(Worker::Serve, worker).detach();
    return worker;
  } catch (...) {
    return nullptr;  // no thread to be had
  }
}

std::string RequestThread::Fetch(const FetchArgs& args) {
  auto unanswered = [&] {
    if (args.status) *args.status = 0;
    if (args.answered) *args.answered = false;
    return std::string();
  };
  if (stop_ && stop_()) {
    lastWait_ = WaitEnd::Stopped;
    return unanswered();
  }
  if (!worker_) worker_ = StartWorker();
  if (!worker_) return unanswered();
  Worker& w = *worker_;
  {
    std::lock_guard lock(w.mutex);
    FetchArgs job = args;
    w.cookies = args.cookies ? *args.cookies : std::string();
    w.headers = args.headers ? *args.headers : std::string();
    w.responseCookies.clear();
    w.responseHeaders.clear();
    w.status = 0;
    w.answered = false;
    job.cookies = args.cookies ? &w.cookies : nullptr;
    job.headers = args.headers ? &w.headers : nullptr;
    job.responseCookies = args.responseCookies ? &w.responseCookies : nullptr;
    job.responseHeaders = args.responseHeaders ? &w.responseHeaders : nullptr;
    job.status = &w.status;
    job.answered = &w.answered;
    w.job = std::move(job);
  }
  w.wake.notify_one();

  lastWait_ = WaitDispatching(w.done.get(), std::nullopt, stop_);
  if (lastWait_ != WaitEnd::Signalled) {
    // Abandoned: the helper finishes on its own and its answer is dropped.
    worker_->Retire();
    worker_.reset();
    return unanswered();
  }
  std::lock_guard lock(w.mutex);
  if (args.cookies) *args.cookies = std::move(w.cookies);
  if (args.headers) *args.headers = std::move(w.headers);
  if (args.responseCookies) *args.responseCookies = std::move(w.responseCookies);
  if (args.responseHeaders) *args.responseHeaders = std::move(w.responseHeaders);
  if (args.status) *args.status = w.status;
  if (args.answered) *args.answered = w.answered;
  return std::move(w.body);
}

}  // namespace vb
