// Kind 2 over 5,000 stocks against the sample service without latency.
//
// Prints the whole run per stock, the job thread's CPU per stock, and the
// job's own work per page without the request (decoding the GBK page,
// finding the sixth span, filling the row), replayed over pages fetched
// once beforehand. Goal: the job's own work at most 1 ms per stock.
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "collect/result_table.h"
#include "collect/job_context.h"
#include "collect/progress.h"
#include "collect/ths_jobs.h"
#include "tools/sample-service/sample_service.h"
#include "web/http_client.h"

int main() {
  constexpr int kStocks = 5000;
  vb::SampleService service({.stockCount = kStocks});
  if (!service.Start()) {
    std::printf("sample service did not start\n");
    return 1;
  }
  vb::Settings settings;
  settings.services = vb::Services::Classic;
  settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
  settings.restMs = 0;

  vb::ResultTable table;
  vb::bench::QuietDisplay display(vb::kKindMainBusiness);
  vb::JobContext context{.settings = &settings, .table = &table, .display = &display};
  const double wallStart = vb::bench::Seconds();
  const double cpuStart = vb::bench::ThreadCpuSeconds();
  const vb::RunOutcome run = vb::MainBusinessJob(context);
  const double wall = vb::bench::Seconds() - wallStart;
  const double cpu = vb::bench::ThreadCpuSeconds() - cpuStart;
  std::printf("kind 2, %d stocks, no latency: %s\n", kStocks, run.result == vb::RunResult::Completed ? "done" : "-");
  std::printf("  rows                      %d\n", table.RowCount());
  std::printf("  whole run                 %.2f s, %.3f ms per stock\n", wall, wall * 1000 / kStocks);
  std::printf("  job thread CPU            %.3f ms per stock (request handling included)\n", cpu * 1000 / kStocks);

  // The job's own work per page, without the request.
  constexpr int kPages = 500;
  std::vector<std::string> pages;
  size_t bytes = 0;
  for (int i = 0; i < kPages; ++i) {
    pages.push_back(vb::Fetch({.url = vb::PageUrl(settings, service.universe().stock(i).code, "company.html")}));
    bytes += pages.back().size();
  }
  vb::RegexObject regex;
  vb::ResultTable replay;
  vb::bench::QuietDisplay quiet(vb::kKindMainBusiness);
  constexpr int kRounds = 4;
  const double start = vb::bench::Seconds();
  for (int round = 0; round < kRounds; ++round) {
    replay.Clear();
    for (int i = 0; i < kPages; ++i) {
      const std::string text = vb::CompanyPageText(regex, pages[i]).value_or("");
      const int row = replay.AppendRow(vb::MakeResultRow(vb::QuoteMarketFlag(service.universe().stock(i).market),
                                                         service.universe().stock(i).code, vb::DataNumberCell(1), text));
      vb::UpdateProgress(quiet, row, kPages, "500");
    }
  }
  const double perPage = (vb::bench::Seconds() - start) / (kRounds * kPages);
  std::printf("  own work per stock        %.3f ms (pages of %.1f KB on average; goal <= 1 ms)\n", perPage * 1000,
              bytes / 1024.0 / kPages);
  return 0;
}
