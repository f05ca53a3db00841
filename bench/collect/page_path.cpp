// The page path and the quote list on the inputs bench-inputs saved:
//  - per company page (GBK, as it arrived): the page decoded, the span
//    pattern run, the sixth span taken, the row filled and the progress
//    texts made, as the kind-2 job does for every stock;
//  - the full quote list (UTF-8, as it arrived): decoded into the GBK
//    repertoire, its rows matched, market and code of every row read.
// Usage: bench-page_path FOLDER [ROUNDS]. Writes FOLDER/page_texts.ours
// (the sixth span of every page, one per line) so run.sh can compare it
// with the peer's.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "collect/job_context.h"
#include "collect/result_table.h"
#include "collect/progress.h"
#include "collect/stock_universe.h"
#include "collect/ths_jobs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-page_path FOLDER [ROUNDS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  struct Page {
    std::string market, code, bytes;
  };
  std::vector<Page> pages;
  size_t bytes = 0;
  for (const std::string& line : vb::bench::ReadLines(folder + "/pages.txt")) {
    const size_t space = line.find(' ');
    Page page{line.substr(0, space), line.substr(space + 1), {}};
    page.bytes = vb::bench::ReadFileBytes(folder + "/company_" + page.code + ".html");
    bytes += page.bytes.size();
    pages.push_back(std::move(page));
  }
  if (pages.empty()) {
    std::fprintf(stderr, "bench-page_path: no pages in %s\n", folder.c_str());
    return 1;
  }
  const std::string totalText = std::to_string(pages.size());
  const double total = static_cast<double>(pages.size());

  vb::RegexObject regex;  // one object for every page, as the job keeps PageRegex
  vb::ResultTable table;
  vb::bench::QuietDisplay display(vb::kKindMainBusiness);
  std::vector<double> perPage;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms up (tables, caches)
    table.Clear();
    const double start = vb::bench::Seconds();
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::string text = vb::CompanyPageText(regex, pages[i].bytes).value_or("");
      const int row = table.AppendRow(vb::MakeResultRow(vb::QuoteMarketFlag(pages[i].market), pages[i].code,
                                                        vb::DataNumberCell(display.SelectedDataNumber()), text));
      vb::UpdateProgress(display, row, total, totalText);
    }
    if (round > 0) perPage.push_back((vb::bench::Seconds() - start) * 1000 / static_cast<double>(pages.size()));
  }
  char what[160];
  std::snprintf(what, sizeof what, "ms per company page (%zu pages, %.1f KB on average)", pages.size(),
                bytes / 1024.0 / static_cast<double>(pages.size()));
  vb::bench::PrintResult("page_path", vb::bench::MinMedian(perPage), "ms", what);
  {
    std::ofstream out(folder + "/page_texts.ours", std::ios::binary | std::ios::trunc);
    for (const vb::ResultRow& row : table.Rows()) out << row[vb::kColumnText - 1] << "\n";
  }

  const std::string list = vb::bench::ReadFileBytes(folder + "/quote_list.body");
  vb::Settings settings;
  vb::JobContext context{.settings = &settings};
  std::vector<double> listMs;
  int stocks = 0;
  size_t read = 0;
  for (int round = 0; round <= rounds; ++round) {
    const double start = vb::bench::Seconds();
    stocks = vb::MatchStockRows(context, list);
    for (int i = 1; i <= stocks; ++i) read += vb::StockMarket(context, i).size() + vb::StockCode(context, i).size();
    if (round > 0) listMs.push_back((vb::bench::Seconds() - start) * 1000);
  }
  std::snprintf(what, sizeof what, "ms per quote list (%.0f KB, %d rows: decoded, matched, market and code read)",
                list.size() / 1024.0, stocks);
  vb::bench::PrintResult("quote_list", vb::bench::MinMedian(listMs), "ms", what);
  return read == 0;
}
