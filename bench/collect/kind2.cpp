// Kind 2 end to end against a running sample service: the quote list asked
// twice, then every stock's company page fetched, its sixth span taken and
// its row filled, one request after the other on a kept-alive connection,
// as the job runs with no rests.
// Usage: bench-kind2 HOST [ROUNDS] (HOST is "127.0.0.1:PORT").
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "collect/job_context.h"
#include "collect/result_table.h"
#include "collect/ths_jobs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-kind2 HOST [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  vb::Settings settings;
  settings.quoteHost = settings.pageHost = argv[1];
  settings.restMs = 0;
  std::vector<double> seconds;
  int rows = 0;
  for (int round = 0; round < rounds; ++round) {
    vb::ResultTable table;
    vb::bench::QuietDisplay display(vb::kKindMainBusiness);
    vb::JobContext context{.settings = &settings, .table = &table, .display = &display};
    const double start = vb::bench::Seconds();
    const vb::RunOutcome outcome = vb::MainBusinessJob(context);
    seconds.push_back(vb::bench::Seconds() - start);
    rows = table.RowCount();
    if (outcome.result != vb::RunResult::Completed) {
      std::fprintf(stderr, "bench-kind2: the run did not complete: %s\n", outcome.message.c_str());
      return 1;
    }
  }
  char what[160];
  std::snprintf(what, sizeof what, "s for kind 2 over %d stocks, end to end", rows);
  vb::bench::PrintResult("kind2", vb::bench::MinMedian(seconds), "s", what);
  return 0;
}
