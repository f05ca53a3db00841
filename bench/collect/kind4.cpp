// Kind 4 after the request, on the data-centre document bench-inputs saved:
// the body decoded and parsed, a row per record with its own figures
// formatted and the progress texts made (the job's own code after its
// request), then the export file written through the export handler.
//
// Round 0 is the cold run, the one a real run is: the first parse and the
// first rows of a fresh process, with every allocation still to be made.
// The warm rounds after it release the previous document and rows first,
// as the job releases the document while its request is out. The peak
// working set is the process's after the cold round: the body as the
// request returned it, the document, the rows and the export together.
// Usage: bench-kind4 FOLDER [WARM_ROUNDS]. The export lands in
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
    std::fprintf(stderr, "usage: bench-kind4 FOLDER [WARM_ROUNDS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string exportFolder = folder + "/ours";
  CreateDirectoryW(vb::ToWide(exportFolder).c_str(), nullptr);
  const std::string bodyFile = folder + "/datacentre.json";
  const double bodyMiB = static_cast<double>(vb::bench::ReadFileBytes(bodyFile).size()) / 1048576.0;

  vb::Settings settings;
  vb::ResultTable table;
  vb::bench::QuietDisplay display(vb::kKindMainForceCost);
  display.exportFolder = exportFolder;
  vb::JobContext context{.settings = &settings, .table = &table, .display = &display};
  double coldMs = 0, coldParse = 0, coldRows = 0, coldExport = 0, peakMiB = 0;
  std::vector<double> parse, rows, exportMs, total;
  for (int round = 0; round <= rounds; ++round) {
    // What the job does before and during its request.
    context.ProcessedCount = 0;
    context.CostJson.Clear();
    table.Clear();
    display.firstRecord = 0;
    // The body as the request hands it over: read anew every round, since
    // the job takes it.
    std::string body = vb::bench::ReadFileBytes(bodyFile);
    const double start = vb::bench::Seconds();
    const vb::RunOutcome run = vb::CostRowsOfAnswer(context, std::move(body), true);
    const double filled = vb::bench::Seconds();
    const vb::ExportOutcome exported = vb::ExportResults(table, display);
    const double end = vb::bench::Seconds();
    if (run.result != vb::RunResult::Completed || exported.result != vb::ExportResult::Written) {
      std::fprintf(stderr, "bench-kind4: the run or the export failed (%s)\n", exported.message.c_str());
      return 1;
    }
    const double p = (display.firstRecord - start) * 1000, r = (filled - display.firstRecord) * 1000,
                 e = (end - filled) * 1000, t = (end - start) * 1000;
    if (round == 0) {
      coldMs = t, coldParse = p, coldRows = r, coldExport = e;
      peakMiB = vb::bench::PeakWorkingSetMiB();
      continue;
    }
    parse.push_back(p);
    rows.push_back(r);
    exportMs.push_back(e);
    total.push_back(t);
  }
  char what[160];
  std::snprintf(what, sizeof what, "ms, cold (first run of the process), %d records (%.1f MB): parse, rows, export",
                table.RowCount(), bodyMiB);
  vb::bench::PrintResult("kind4_cold", {coldMs, coldMs}, "ms", what);
  vb::bench::PrintResult("kind4_cold_parse", {coldParse, coldParse}, "ms", "cold: decoding, parse and keys");
  vb::bench::PrintResult("kind4_cold_rows", {coldRows, coldRows}, "ms", "cold: rows with their texts");
  vb::bench::PrintResult("kind4_cold_export", {coldExport, coldExport}, "ms", "cold: the export file");
  vb::bench::PrintResult("kind4_peak", {peakMiB, peakMiB}, "MiB", "peak working set of the process after the cold run");
  vb::bench::PrintResult("kind4_warm", vb::bench::MinMedian(total), "ms", "warm rounds: parse, rows, export");
  vb::bench::PrintResult("kind4_warm_parse", vb::bench::MinMedian(parse), "ms", "warm: decoding, parse and keys");
  vb::bench::PrintResult("kind4_warm_rows", vb::bench::MinMedian(rows), "ms", "warm: rows with their texts");
  vb::bench::PrintResult("kind4_warm_export", vb::bench::MinMedian(exportMs), "ms", "warm: the export file");
  return 0;
}
