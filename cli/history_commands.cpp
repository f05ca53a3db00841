#include "cli/history_commands.h"

#include <functional>
#include <optional>
#include <span>

#include "base/file_io.h"
#include "cli/console.h"
#include "cli/options.h"
#include "collect/change_report.h"
#include "collect/history_store.h"
#include "collect/number_text.h"
#include "collect/settings.h"

namespace vb::cli {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitWriteFailed = 3;

struct ChangesOptions {
  Settings settings;
  ChangeQuery query;
  std::string csv;
  std::string tdx;
  int dataNumber = 1;
};

// "2027-01-04": a day as the history writes it.
bool IsDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

std::string ParseChanges(const std::vector<std::string>& args, ChangesOptions& options) {
  std::vector<std::string> rest;
  if (std::string problem = LoadSettings(options.settings, std::span(args).subspan(1), &rest); !problem.empty()) {
    return problem;
  }
  return WalkOptions(rest, [&](const std::string& option, const std::string& value) -> std::string {
    if (option == "--kind") {
      if (const std::optional<int> number = WholeNumber(value, 1, 5)) {
        options.query.kind = static_cast<ChangeKind>(*number);
      } else if (const std::optional<ChangeKind> named = ChangeKindNamed(value)) {
        options.query.kind = named;
      } else {
        return "--kind: 1 新增概念, 2 移除概念, 3 主营业务变化, 4 新股 or 5 退出列表, not \"" + value + "\"";
      }
    } else if (option == "--since") {
      if (!IsDay(value)) return "--since: a day YYYY-MM-DD, not \"" + value + "\"";
      options.query.since = value;
    } else if (option == "--csv") {
      if (value.empty()) return "--csv needs a file";
      options.csv = value;
    } else if (option == "--tdx") {
      if (!FolderExists(value)) return "--tdx: no such folder: " + value;
      options.tdx = value;
    } else if (option == "--data-number") {
      const std::optional<int> number = WholeNumber(value, 1, 20);
      if (!number) return "--data-number: 1 to 20, not \"" + value + "\"";
      options.dataNumber = *number;
    } else {
      return "unknown option " + option;
    }
    return {};
  });
}

// The open history of these settings, or nothing (the problem printed).
std::unique_ptr<HistoryStore> OpenHistory(const Settings& settings) {
  if (settings.history.empty()) {
    WriteLine(Stream::Err, "vellbrook-cli: --no-history: there is no history to read");
    return nullptr;
  }
  HistoryOpen opened = HistoryStore::Open(settings.history);
  if (!opened.store) WriteLine(Stream::Err, "历史记录不可用：" + opened.problem);
  return std::move(opened.store);
}

const char* FieldName(TextField field) {
  switch (field) {
    case TextField::MainBusiness: return "主营业务";
    case TextField::Concepts: return "概念题材";
    case TextField::Cost: return "主控成本";
  }
  return "";
}

}  // namespace

int ChangesCommand(const std::vector<std::string>& args, int (*usage)(const std::string&)) {
  ChangesOptions options;
  if (std::string problem = ParseChanges(args, options); !problem.empty()) return usage(problem);
  std::unique_ptr<HistoryStore> store = OpenHistory(options.settings);
  if (!store) return kExitNoHistory;

  const std::vector<StockChange> changes = store->Changes(options.query);
  const std::vector<RunSummary> last = store->ReportingRuns(1);
  if (last.empty()) {
    WriteLine(Stream::Err, "历史记录中还没有完成的采集");
  } else if (options.query.since.empty()) {
    WriteLine(Stream::Err, "变化报告：" + last.front().day + "的采集（共" + std::to_string(changes.size()) + "项）");
  } else {
    WriteLine(Stream::Err, "变化报告：" + options.query.since + "以来的采集（共" + std::to_string(changes.size()) + "项）");
  }
  Write(Stream::Out, ChangeTableText(changes));
  int status = kExitDone;
  if (!options.csv.empty()) {
    if (WriteChangeCsv(options.csv, changes)) {
      WriteLine(Stream::Err, "变化已导出：" + options.csv);
    } else {
      WriteLine(Stream::Err, "无法写入" + options.csv);
      status = kExitWriteFailed;
    }
  }
  if (!options.tdx.empty()) {
    int lines = 0;
    const std::string path =
        WriteRecentChanges(*store, options.tdx, options.settings.changeRuns, options.dataNumber, &lines);
    if (path.empty()) {
      WriteLine(Stream::Err, "无法写入" + options.tdx + "\\" + kRecentChangesFile);
      status = kExitWriteFailed;
    } else {
      WriteLine(Stream::Err, "近期变化已导出：共" + std::to_string(lines) + "行，已保存到：" + path);
    }
  }
  return status;
}

int HistoryCommand(const std::vector<std::string>& args, int (*usage)(const std::string&)) {
  Settings settings;
  std::vector<std::string> rest;
  if (std::string problem = LoadSettings(settings, std::span(args).subspan(1), &rest); !problem.empty()) {
    return usage(problem);
  }
  if (rest.size() != 1 || rest[0].starts_with("--")) return usage("history takes one stock code");
  const std::string& code = rest[0];
  std::unique_ptr<HistoryStore> store = OpenHistory(settings);
  if (!store) return kExitNoHistory;
  const std::string name = store->StockName(code);
  WriteLine(Stream::Out, code + (name.empty() ? "" : " " + name));
  const std::vector<StockHistoryEntry> entries = store->StockHistory(code);
  if (entries.empty()) WriteLine(Stream::Err, "历史记录中没有" + code + "的数据");
  for (const StockHistoryEntry& entry : entries) {
    WriteLine(Stream::Out, std::string(FieldName(entry.field)) + "  " + entry.firstDay + " 至 " + entry.lastDay +
                               "  " + entry.value);
  }
  return kExitDone;
}

}  // namespace vb::cli
