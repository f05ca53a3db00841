// Fetches the inputs of the compared benchmarks from running sample
// services, through the program's own client, into a folder:
//   quote_list.body    the full quote list as it arrives (UTF-8)
//   pages.txt          "market code" of the stocks whose pages were saved
//   company_<code>.html  their company pages as they arrive (GBK)
//   datacentre.json    the data-centre document (UTF-8)
//   http_urls.txt      page URLs with bodies of 45 to 60 KB, for the HTTP figures
//   quote_urls.txt     the two quote-list URLs as they go out (total, then list)
//   kind2_urls.txt     every URL of a kind-2 run, in its order
// Usage: bench-inputs PAGE_HOST DATACENTRE_HOST FOLDER [PAGES]
// (PAGE_HOST serves the quote list and the pages, DATACENTRE_HOST the
// document; both are "127.0.0.1:PORT").
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "collect/cost_job.h"
#include "collect/job_context.h"
#include "collect/stock_universe.h"
#include "collect/ths_jobs.h"
#include "web/http_client.h"
#include "web/regex_object.h"

namespace {

bool Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench-inputs PAGE_HOST DATACENTRE_HOST FOLDER [PAGES]\n");
    return 2;
  }
  const std::string folder = argv[3];
  const int pages = argc > 4 ? std::atoi(argv[4]) : 300;
  vb::Settings settings;
  settings.services = vb::Services::Classic;
  settings.quoteHost = settings.pageHost = argv[1];
  settings.datacenterHost = argv[2];

  // The total first, as the job asks, then the whole list.
  vb::RegexObject total;
  total.Search("total:(.*?)}", vb::Fetch({.url = vb::QuoteTotalUrl(settings)}));
  const std::string totalText = total.GetSubMatch(1, 1);
  int status = 0;
  const std::string list = vb::Fetch({.url = vb::QuoteListUrl(settings, totalText), .status = &status});
  vb::JobContext context{.settings = &settings};
  const int stocks = vb::MatchStockRows(context, list);
  if (status != 200 || stocks == 0 || !Save(folder + "/quote_list.body", list)) {
    std::fprintf(stderr, "bench-inputs: no quote list from %s\n", argv[1]);
    return 1;
  }

  std::string index, urls;
  int saved = 0, forHttp = 0;
  for (int i = 1; i <= stocks && (saved < pages || forHttp < pages); ++i) {
    const std::string code = vb::StockCode(context, i);
    const std::string url = vb::PageUrl(settings, code, "company.html");
    const std::string page = vb::Fetch({.url = url, .status = &status});
    if (status != 200 || page.empty()) continue;
    if (saved < pages) {
      if (!Save(folder + "/company_" + code + ".html", page)) return 1;
      index += vb::StockMarket(context, i) + " " + code + "\n";
      ++saved;
    }
    if (forHttp < pages && page.size() >= 45 * 1024 && page.size() <= 60 * 1024) {
      urls += url + "\n";
      ++forHttp;
    }
  }
  const std::string document = vb::Fetch({.url = vb::CostUrl(settings), .status = &status});
  if (status != 200 || document.empty()) {
    std::fprintf(stderr, "bench-inputs: no data-centre document from %s\n", argv[2]);
    return 1;
  }
  // As they go on the wire: bytes beyond ASCII percent-encoded.
  std::string quoteUrls;
  for (const std::string& url : {vb::QuoteTotalUrl(settings), vb::QuoteListUrl(settings, totalText)}) {
    quoteUrls += "http://" + settings.quoteHost + vb::ParseRequestUrl(url)->target + "\n";
  }
  // Every request of a kind-2 run, in its order: the two quote-list
  // requests, then the company page of every stock.
  std::string kind2Urls = quoteUrls;
  for (int i = 1; i <= stocks; ++i) kind2Urls += vb::PageUrl(settings, vb::StockCode(context, i), "company.html") + "\n";
  if (!Save(folder + "/kind2_urls.txt", kind2Urls) || !Save(folder + "/pages.txt", index) || !Save(folder + "/http_urls.txt", urls) ||
      !Save(folder + "/quote_urls.txt", quoteUrls) ||
      !Save(folder + "/datacentre.json", document)) {
    return 1;
  }
  std::printf("inputs: quote list %.1f KB (%d stocks), %d company pages, %d page URLs for HTTP, data centre %.1f MB\n",
              list.size() / 1024.0, stocks, saved, forHttp, document.size() / 1048576.0);
  return 0;
}
