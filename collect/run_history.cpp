#include "collect/run_history.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "collect/job_context.h"

namespace vb {
namespace {

bool FillsKind(int kind) { return kind >= kKindMainConcept && kind <= kKindConceptTheme; }

// The stock list of the run's last pass: code and name of every row.
std::vector<ListedStock> RunListing(const JobContext& context) {
  std::vector<ListedStock> listing;
  listing.reserve(context.stocks.size());
  for (const StockRow& stock : context.stocks) listing.push_back({.code = stock.code, .name = stock.name});
  return listing;
}

// Rows read from the result table at a time while a run is recorded.
constexpr int kRecordBatchRows = 1024;

// Hands the answered rows' values to `keep` straight from the table, a
// batch at a time, so a run of 100,000 rows is never copied whole.
void KeepAnsweredTexts(const ResultTable& table, int kind, const std::vector<bool>& failed,
                       const TextKeeper& keep) {
  RowBatch batch;
  for (int first = 1;; first += kRecordBatchRows) {
    table.CopyRows(first, kRecordBatchRows, batch);
    if (batch.rows.empty()) return;
    for (size_t r = 0; r < batch.rows.size(); ++r) {
      const ResultRowView& row = batch.rows[r];
      const std::string_view code = row[kColumnCode - 1];
      const size_t index = size_t(first) + r;  // 1-based
      if (code.empty() || (index < failed.size() && failed[index])) continue;
      const TextField field = FieldOfRow(kind, row[kColumnDataNumber - 1]);
      if (!keep({.code = code, .field = field, .value = row[kColumnText - 1]})) return;
    }
  }
}

// What a run leaves in the history: the values of its answered rows, read
// from the table while it is recorded (`failed` must outlive the record)
// and, for a completed run of kinds 1 to 3, its stock list.
RunRecord MakeRecord(const JobContext& context, int kind, bool completed, const std::vector<bool>& failed) {
  const ResultTable& table = *context.table;
  const int failedCount = static_cast<int>(std::count(failed.begin(), failed.end(), true));
  RunRecord record{.kind = kind,
                   .day = context.startedAt.substr(0, 10),
                   .started = context.startedAt,
                   .ended = NowText(),
                   .outcome = completed ? "completed" : "incomplete",
                   .expected = context.expected,
                   .answered = table.RowCount() - failedCount,
                   .failed = failedCount,
                   .refused = context.refusedPages};
  if (record.day.empty()) record.day = TodayText();
  if (!completed) return record;
  record.moreTexts = [&table, kind, &failed](const TextKeeper& keep) {
    KeepAnsweredTexts(table, kind, failed, keep);
  };
  if (FillsKind(kind)) record.listing = RunListing(context);
  return record;
}

// The failed rows of the run as flags by row (1-based).
std::vector<bool> FailedRowFlags(const JobContext& context) {
  std::vector<bool> failed(size_t(context.table->RowCount()) + 1, false);
  for (const int row : context.failedRows) {
    if (row >= 1 && size_t(row) < failed.size()) failed[size_t(row)] = true;
  }
  return failed;
}

}  // namespace

std::string HistoryUnavailableNote(const std::string& problem) {
  return "历史记录不可用：" + problem + "，本次采集不使用历史数据\n";
}

TextField FieldOfRow(int kind, std::string_view dataNumberCell) {
  switch (kind) {
    case kKindMainConcept: return dataNumberCell == "3" ? TextField::Concepts : TextField::MainBusiness;
    case kKindConceptTheme: return TextField::Concepts;
    case kKindMainForceCost: return TextField::Cost;
    default: return TextField::MainBusiness;
  }
}

HistoryStore* RunHistory::Store(std::string* problem) {
  if (store_) return store_.get();
  HistoryOpen opened = HistoryStore::Open(options_.path);
  if (problem) *problem = opened.problem;
  store_ = std::move(opened.store);
  return store_.get();
}

int RunHistory::FillFailedRows(JobContext& context, int kind, HistoryStore& store) {
  ResultTable& table = *context.table;
  // The failed rows by kind of text, then the last text of each stock.
  std::map<TextField, std::vector<std::string>> codes;
  std::vector<std::pair<int, TextField>> rows;
  for (const int row : context.failedRows) {
    const TextField field = FieldOfRow(kind, table.GetCellText(row, kColumnDataNumber));
    codes[field].push_back(table.GetCellText(row, kColumnCode));
    rows.emplace_back(row, field);
  }
  std::map<TextField, std::map<std::string, LastText>> last;
  for (const auto& [field, list] : codes) last[field] = store.LastTexts(field, list);
  std::set<std::string> filled;
  for (const auto& [row, field] : rows) {
    const std::string code = table.GetCellText(row, kColumnCode);
    const auto found = last[field].find(code);
    if (found == last[field].end()) continue;
    table.SetCellText(row, kColumnText, found->second.value);
    table.SetCellText(row, kColumnBlank, found->second.lastDay);
    filled.insert(code);
  }
  return static_cast<int>(filled.size());
}

HistoryNote RunHistory::AfterRun(JobContext& context, int kind, bool completed) {
  HistoryNote note;
  if (options_.path.empty()) return note;
  std::string problem;
  HistoryStore* store = Store(&problem);
  if (!store) {
    note.unavailable = HistoryUnavailableNote(problem);
    return note;
  }
  if (options_.fill && FillsKind(kind) && !context.failedRows.empty()) {
    note.filledStocks = FillFailedRows(context, kind, *store);
  }
  // The filled rows are the failed ones: their texts are not recorded.
  const std::vector<bool> failed = FailedRowFlags(context);
  const std::optional<int64_t> run = store->Record(MakeRecord(context, kind, completed, failed));
  if (run) {
    note.run = *run;
    return note;
  }
  problem = store->Problem();
  if (store->Damaged()) {
    // The file goes aside once it is closed; the next run starts a new one.
    store_.reset();
    const std::string aside = SetAsideDamaged(ExpandedPath(options_.path));
    problem = aside.empty() ? "数据库文件已损坏（" + problem + "）" : "数据库文件已损坏，已另存为" + aside;
  } else {
    problem = "写入失败（" + problem + "）";
  }
  note.unavailable = HistoryUnavailableNote(problem);
  return note;
}

}  // namespace vb
