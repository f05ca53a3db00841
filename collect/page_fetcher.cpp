#include "collect/page_fetcher.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "base/slim_sync.h"
#include "collect/run_frame.h"

namespace vb {
namespace {

// How often a wait for a page looks whether the run was cancelled: the
// cancel is a flag that any thread may set without telling anyone.
constexpr DWORD kCancelLookMs = 20;

// A page is whole only with the end of its document: one cut short (a
// chunked answer broken off, say) is a failed page.
constexpr char kPageEnd[] = "</html>";

FetchedPage FetchPage(JobContext& context, const std::string& url, WebRequest& connection) {
  FetchedPage page;
  page.body = JobFetch(context, {.url = url,
                                 .timeout = context.settings->timeoutSeconds,
                                 .reusedRequest = &connection,
                                 .answered = &page.answered,
                                 .maxBodyBytes = PageAnswerLimit(*context.settings),
                                 .bodyEnd = kPageEnd});
  return page;
}

}  // namespace

// What the job's thread and the connection threads share.
struct OrderedPageFetcher::Shared {
  SlimLock lock;             // guards everything below
  SlimCondition changed;     // a URL, a page, a hold, the taker or the stop moved
  std::vector<std::string> urls;   // URLs of pages 0 to urls.size() - 1, handed out by the job
  std::vector<FetchedPage> pages;  // by index; filled when ready
  std::vector<char> ready;         // pages[i] holds its request's end
  int next = 0;       // the next page to ask for
  int holdFrom = 0;   // pages from here on are not asked for
  int taking = 0;     // the page the job takes next (or waits for)
  bool stop = false;  // the fetcher is going: ask for nothing more
  std::vector<std::thread> threads;  // the connections; joined by the fetcher's destructor
};

OrderedPageFetcher::OrderedPageFetcher(JobContext& context, PageFetcherArgs args)
    : context_(context), args_(std::move(args)) {
  args_.connections = std::clamp(args_.connections, 1, kMaxConnections);
  const int threads = std::min(args_.connections, args_.count);
  if (threads <= 1) {
    connection_ = std::make_unique<WebRequest>();
    return;
  }
  shared_ = std::make_shared<Shared>();
  Shared& s = *shared_;
  s.pages.resize(static_cast<size_t>(args_.count));
  s.ready.assign(static_cast<size_t>(args_.count), 0);
  s.holdFrom = args_.count;
  const int window = args_.connections;
  auto serve = [&s, &context, window] {
    WebRequest connection;  // this connection's own sessions and socket
    std::unique_lock lock(s.lock);
    for (;;) {
      const bool askable = s.next < static_cast<int>(s.urls.size()) && s.next < s.holdFrom &&
                           s.next < s.taking + window && !context.cancelled;
      if (s.stop) return;
      if (!askable) {
        s.changed.Wait(s.lock, INFINITE);
        continue;
      }
      const int i = s.next++;
      const std::string url = s.urls[static_cast<size_t>(i)];
      lock.unlock();
      FetchedPage page;
      try {
        page = FetchPage(context, url, connection);
      } catch (...) {
        page = FetchedPage{};
      }
      lock.lock();
      s.pages[static_cast<size_t>(i)] = std::move(page);
      s.ready[static_cast<size_t>(i)] = 1;
      s.changed.WakeAll();
    }
  };
  try {
    for (int t = 0; t < threads; ++t) s.threads.emplace_back(serve);
  } catch (...) {
    // Too few threads to be had: the ones that started serve the pass.
  }
  if (s.threads.empty()) {
    shared_.reset();
    connection_ = std::make_unique<WebRequest>();
  }
}

OrderedPageFetcher::~OrderedPageFetcher() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->lock);
    shared_->stop = true;
    shared_->changed.WakeAll();
  }
  for (std::thread& thread : shared_->threads) thread.join();
}

void OrderedPageFetcher::HoldFrom(int first) {
  if (!shared_) return;
  std::lock_guard lock(shared_->lock);
  shared_->holdFrom = first;
  shared_->changed.WakeAll();
}

FetchedPage OrderedPageFetcher::Take(int i) {
  if (i < 0 || i >= args_.count) return {};
  if (!shared_) return FetchPage(context_, args_.urlOf(i), *connection_);

  Shared& s = *shared_;
  // Hand out the URLs of the pages the connections may ask for now: up to
  // one per connection from this one on.
  const int end = std::min(args_.count, i + args_.connections);
  std::vector<std::string> more;
  for (int k = static_cast<int>(s.urls.size()); k < end; ++k) more.push_back(args_.urlOf(k));

  std::lock_guard lock(s.lock);
  for (std::string& url : more) s.urls.push_back(std::move(url));
  s.taking = i;
  s.holdFrom = std::max(s.holdFrom, i + 1);  // a page taken is never held
  s.changed.WakeAll();
  while (!s.ready[static_cast<size_t>(i)]) {
    if (context_.cancelled) return {};
    s.changed.Wait(s.lock, kCancelLookMs);
  }
  FetchedPage page = std::move(s.pages[static_cast<size_t>(i)]);
  s.taking = i + 1;
  s.changed.WakeAll();
  return page;
}

}  // namespace vb
