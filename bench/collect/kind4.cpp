// Kind 4 after the request, on the data-centre document bench-inputs saved:
// the body decoded and parsed, a row per record with its own figures
// formatted and the progress texts made (the job's own code after its
// request), then the export file written through the export handler.
// Before each round the previous document and rows are released, as the
// job releases the document while its request is out.
// Usage: bench-kind4 FOLDER [ROUNDS]. The export lands in
// FOLDER/ours/主控成本.txt, which run.sh compares with the peer's file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "bench_support.h"
#include "collect/cost_job.h"
#include "collect/export.h"
#include "collect/job_context.h"
#include "collect/result_table.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-kind4 FOLDER [ROUNDS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::string body = vb::bench::ReadFileBytes(folder + "/datacentre.json");
  const std::string exportFolder = folder + "/ours";
  CreateDirectoryW(vb::ToWide(exportFolder).c_str(), nullptr);

  vb::Settings settings;
  vb::ResultTable table;
  vb::bench::QuietDisplay display(vb::kKindMainForceCost);
  display.exportFolder = exportFolder;
  vb::JobContext context{.settings = &settings, .table = &table, .display = &display};
  std::vector<double> parse, rows, exportMs, total;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms up
    // What the job does before and during its request.
    context.ProcessedCount = 0;
    context.CostJson.Clear();
    table.Clear();
    display.firstRecord = 0;
    const double start = vb::bench::Seconds();
    const vb::RunOutcome run = vb::CostRowsOfAnswer(context, body, true);
    const double filled = vb::bench::Seconds();
    const vb::ExportOutcome exported = vb::ExportResults(table, display);
    const double end = vb::bench::Seconds();
    if (run.result != vb::RunResult::Completed || exported.result != vb::ExportResult::Written) {
      std::fprintf(stderr, "bench-kind4: the run or the export failed (%s)\n", exported.message.c_str());
      return 1;
    }
    if (round == 0) continue;
    parse.push_back((display.firstRecord - start) * 1000);
    rows.push_back((filled - display.firstRecord) * 1000);
    exportMs.push_back((end - filled) * 1000);
    total.push_back((end - start) * 1000);
  }
  char what[160];
  std::snprintf(what, sizeof what, "ms for %d records (%.1f MB): parse, rows, export", table.RowCount(),
                body.size() / 1048576.0);
  vb::bench::PrintResult("kind4", vb::bench::MinMedian(total), "ms", what);
  vb::bench::PrintResult("kind4_parse", vb::bench::MinMedian(parse), "ms", "of which decoding, parse and keys");
  vb::bench::PrintResult("kind4_rows", vb::bench::MinMedian(rows), "ms", "of which rows with their texts");
  vb::bench::PrintResult("kind4_export", vb::bench::MinMedian(exportMs), "ms", "of which the export file");
  return 0;
}
