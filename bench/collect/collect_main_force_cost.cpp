// Kind 4 over 100,000 records end to end: one data-centre request, the
// document parsed, 100,000 rows filled. Goal: at most 0.5 s.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "collect/cost_job.h"
#include "collect/result_table.h"
#include "collect/job_context.h"
#include "tools/sample-service/sample_service.h"
#include "web/gbk_repertoire.h"
#include "web/http_client.h"
#include "web/json_object.h"
#include "web/response_decoding.h"

// Times the steps of the job one at a time, then the whole job three times, and prints both so
// that the total can be read against its parts. The steps feed each other: the fetched body is
// converted, the converted text is parsed, and the keys of the parsed object drive the member
// reads and the row texts.
int main() {
  constexpr int kRecords = 100000;
  vb::SampleService service({.stockCount = kRecords});
  if (!service.Start()) {
    std::printf("sample service did not start\n");
    return 1;
  }
  vb::Settings settings;
  settings.services = vb::Services::Classic;
  settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();

  // The parts on their own, for the breakdown.
  double t = vb::bench::Seconds();
  const std::string body = vb::Fetch({.url = vb::CostUrl(settings)});
  const double fetch = vb::bench::Seconds() - t;
  t = vb::bench::Seconds();
  const std::string text = vb::Utf8ToGbk(body);
  const double decode = vb::bench::Seconds() - t;
  t = vb::bench::Seconds();
  // The comparison lies inside the timed span, so tableDecode also counts one pass over both texts
  // when they are equal. A difference is only printed and does not stop the run.
  const bool sameText = vb::ToGbkRepertoire(body) == text;
  const double tableDecode = vb::bench::Seconds() - t;
  t = vb::bench::Seconds();
  vb::JsonObject json;
  json.Parse(text);
  std::vector<std::string> keys;
  json.Keys(keys);
  const double parse = vb::bench::Seconds() - t;

  // The seven member reads of every record alone.
  t = vb::bench::Seconds();
  size_t readBytes = 0;
  std::string path;  // one buffer for every path, as the job reads
  for (const std::string& key : keys) {
    path.assign("['").append(key).append("'].");
    const size_t prefixLength = path.size();
    for (const char* member : {"Code", "TotalScore", "JGCYD", "JGCYDType", "ZLCB", "ZLCB20R", "ZLCB60R"}) {
      // Cuts the path back to its record prefix before the next member. With key 7 the prefix
      // "['7']." has 6 characters, so "['7'].Code" shrinks to those 6 and then becomes
      // "['7'].TotalScore".
      path.resize(prefixLength);
      path += member;
      readBytes += json.GetText(path).size();
    }
  }
  const double reads = vb::bench::Seconds() - t;

  // The row texts alone, from the members of the first record.
  std::vector<std::string> first;
  for (const char* member : {"TotalScore", "JGCYD", "JGCYDType", "ZLCB", "ZLCB20R", "ZLCB60R"}) {
    first.push_back(json.GetText(std::string("[0].") + member));
  }
  t = vb::bench::Seconds();
  std::string rowText;
  size_t textBytes = 0;
  // Each pass builds the same text from the first record's members, which keeps the cost of
  // reading them out of this figure.
  for (size_t i = 0; i < keys.size(); ++i) {
    rowText.clear();
    vb::AppendCostText(rowText, {.totalScore = first[0], .jgcyd = first[1], .jgcydType = first[2], .zlcb = first[3],
                                 .zlcb20r = first[4], .zlcb60r = first[5]});
    textBytes += rowText.size();
  }
  const double texts = vb::bench::Seconds() - t;

  vb::ResultTable table;
  vb::bench::QuietDisplay display(vb::kKindMainForceCost);
  vb::JobContext context{.settings = &settings, .table = &table, .display = &display};
  double best = 1e9, bestRows = 1e9;
  vb::RunOutcome run;
  for (int round = 0; round < 3; ++round) {
    // QuietDisplay stamps firstRecord only while it is 0. Without this reset, rounds two and three
    // would be measured from the first round's start.
    display.firstRecord = 0;
    t = vb::bench::Seconds();
    run = vb::MainForceCostJob(context);
    best = std::min(best, vb::bench::Seconds() - t);
    // Spans the first message processing to the idle caption. Both minimums are taken separately,
    // so they may come from different rounds.
    bestRows = std::min(bestRows, display.finished - display.firstRecord);
  }
  std::printf("kind 4, %d records end to end: %s, %d rows\n", kRecords,
              run.message.empty() ? "-" : run.message.c_str(), table.RowCount());
  std::printf("  whole run (best of 3)     %.3f s (goal <= 0.5 s)\n", best);
  std::printf("  before the rows, measured alone: request %.3f s (%.1f MB), decoding %.3f s, parse and keys %.3f s\n", fetch,
              body.size() / 1048576.0, decode, parse);
  // Seconds become microseconds per record: 0.3 s over 100,000 records prints as 3.00 us.
  std::printf("  rows (best of 3)          %.3f s (%.2f us per record: 7 members read, text built, 6 cells)\n",
              bestRows, bestRows * 1e6 / kRecords);
  std::printf("  of which member reads      %.3f s (%.2f us per record, %zu bytes)\n", reads, reads * 1e6 / kRecords,
              readBytes);
  std::printf("  of which row texts         %.3f s (%.2f us per record, %zu bytes)\n", texts, texts * 1e6 / kRecords,
              textBytes);
  std::printf("  the same decoding through the GBK repertoire table: %.3f s (%s text)\n", tableDecode,
              sameText ? "same" : "different");
  return 0;
}
