#include "collect/page_fetcher.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "base/slim_sync.h"
#include "base/text.h"
#include "collect/run_frame.h"
#include "web/http_client.h"

namespace vb {
namespace {

// How often a wait for a page looks whether the run was cancelled: the
// cancel is a flag that any thread may set without telling anyone.
constexpr unsigned long kCancelLookMs = 20;

constexpr char kBrowserAgent[] =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first "(dddddd)" of `text`.
std::string BracketedCode(std::string_view text) {
  for (size_t at = text.find('('); at != std::string_view::npos && at + 7 < text.size(); at = text.find('(', at + 1)) {
    const std::string_view code = text.substr(at + 1, 6);
    if (text[at + 7] == ')' && std::all_of(code.begin(), code.end(), IsDigit)) return std::string(code);
  }
  return {};
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where `word` (lower case) first stands in `text` from `from` on, in any
// letter case; npos when it does not.
size_t FindIgnoringCase(std::string_view text, std::string_view word, size_t from = 0) {
  if (word.empty() || text.size() < word.size()) return std::string_view::npos;
  for (size_t at = from; at + word.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < word.size() && LowerAscii(text[at + k]) == word[k]) ++k;
    if (k == word.size()) return at;
  }
  return std::string_view::npos;
}

// Whether a NUL stands in the first `count` bytes of `text`.
bool NulBefore(std::string_view text, size_t count) {
  return text.substr(0, count).find('\0') != std::string_view::npos;
}

// The six digits right after a stockCode name, in double or single quotes:
// `value="CODE"` within its tag, or `= 'CODE'` of a script variable (the
// pages' own scripts write `var stockcode = '600519';`).
std::string StockCodeValue(std::string_view body) {
  for (size_t at = FindIgnoringCase(body, "stockcode"); at != std::string_view::npos;
       at = FindIgnoringCase(body, "stockcode", at + 1)) {
    const std::string_view after = body.substr(at + 9, 60);
    const size_t end = after.find_first_of("<>;\n");
    const std::string_view within = after.substr(0, end);
    for (size_t quote = within.find_first_of("\"'"); quote != std::string_view::npos && quote + 7 < within.size();
         quote = within.find_first_of("\"'", quote + 1)) {
      const std::string_view code = within.substr(quote + 1, 6);
      if (within[quote + 7] == within[quote] && std::all_of(code.begin(), code.end(), IsDigit)) {
        return std::string(code);
      }
    }
  }
  return {};
}

// A page is whole only with the end of its document: one cut short (a
// chunked answer broken off, say) is a failed page.
constexpr char kPageEnd[] = "</html>";

FetchedPage FetchPage(JobContext& context, const std::string& url, const std::string& stock,
                      WebRequest& connection) {
  FetchedPage page;
  std::string headers = PageRequestHeaders(*context.settings);
  FetchArgs args{.url = url,
                 .headers = &headers,
                 .status = &page.status,
                 .timeout = context.settings->timeoutSeconds,
                 .reusedRequest = &connection,
                 .answered = &page.answered,
                 .maxBodyBytes = PageAnswerLimit(*context.settings),
                 .bodyEnd = kPageEnd,
                 .failure = &page.failure};
  if (!stock.empty()) {
    args.acceptBody = [stock](std::string_view body) {
      const std::string named = PageStockCode(body);
      return named.empty() || named == stock;
    };
  }
  page.body = JobFetch(context, args);
  return page;
}

}  // namespace

std::string PageRequestHeaders(const Settings& settings) {
  if (settings.services == Services::Classic) return {};
  return std::string(kBrowserAgent) + "\r\nReferer: " + ServiceBase(settings, Service::Pages) +
         "/\r\nAccept-Language: zh-CN,zh;q=0.9";
}

std::string_view PageTitle(std::string_view body) {
  // The text ends at its first NUL. Only the bytes up to the title's end
  // are looked at for one: the title stands near the top of a page, and
  // every page is asked for its title, so no page is scanned whole here.
  const size_t title = FindIgnoringCase(body, "<title");
  if (title == std::string_view::npos || NulBefore(body, title)) return {};
  const size_t end = FindIgnoringCase(body, "</title", title);
  std::string_view tag = body.substr(title, end == std::string_view::npos ? 300 : end - title);
  if (tag.find('\0') != std::string_view::npos) {
    // The "</title" lies past the text's end: as if the page had none.
    tag = body.substr(title, 300);
    tag = tag.substr(0, tag.find('\0'));
  }
  return tag;
}

std::string PageStockCode(std::string_view body) {
  std::string code = BracketedCode(PageTitle(body));
  return code.empty() ? StockCodeValue(UpToNul(body)) : code;
}

// What the job's thread and the connection threads share.
struct OrderedPageFetcher::Shared {
  SlimLock lock;             // guards everything below
  SlimCondition changed;     // a URL, a page, a hold, the taker or the stop moved
  std::vector<std::string> urls;   // URLs of pages 0 to urls.size() - 1, handed out by the job
  std::vector<std::string> stocks; // the stock each of them must name (empty: no check)
  std::vector<FetchedPage> pages;  // by index; filled when ready
  std::vector<char> ready;         // pages[i] holds its request's end
  int next = 0;       // the next page to ask for
  int holdFrom = 0;   // pages from here on are not asked for
  int taking = 0;     // the page the job takes next (or waits for)
  bool stop = false;  // the fetcher is going: ask for nothing more
  std::vector<std::jthread> threads;  // the connections; joined by the fetcher's destructor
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
        s.changed.Wait(s.lock, SlimCondition::kForever);
        continue;
      }
      const int i = s.next++;
      // The URL and stock are copied inside the try: a copy that cannot be
      // made (out of memory) fails this page like any request and never ends
      // the program from a thread. The lock is held for the copies only.
      FetchedPage page;
      try {
        const std::string url = s.urls[static_cast<size_t>(i)];
        const std::string stock = s.stocks[static_cast<size_t>(i)];
        lock.unlock();
        page = FetchPage(context, url, stock, connection);
      } catch (...) {
        page = FetchedPage{};
      }
      if (!lock.owns_lock()) lock.lock();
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
  for (std::jthread& thread : shared_->threads) thread.join();
}

void OrderedPageFetcher::HoldFrom(int first) {
  if (!shared_) return;
  std::lock_guard lock(shared_->lock);
  shared_->holdFrom = first;
  shared_->changed.WakeAll();
}

FetchedPage OrderedPageFetcher::Take(int i) {
  if (i < 0 || i >= args_.count) return {};
  if (!shared_) {
    return FetchPage(context_, args_.urlOf(i), args_.stockOf ? args_.stockOf(i) : std::string(), *connection_);
  }

  Shared& s = *shared_;
  // Hand out the URLs of the pages the connections may ask for now: up to
  // one per connection from this one on.
  const int end = std::min(args_.count, i + args_.connections);
  std::vector<std::string> more;
  std::vector<std::string> moreStocks;
  for (int k = static_cast<int>(s.urls.size()); k < end; ++k) {
    more.push_back(args_.urlOf(k));
    moreStocks.push_back(args_.stockOf ? args_.stockOf(k) : std::string());
  }

  std::lock_guard lock(s.lock);
  for (std::string& url : more) s.urls.push_back(std::move(url));
  for (std::string& stock : moreStocks) s.stocks.push_back(std::move(stock));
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
