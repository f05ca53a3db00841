// HistoryStore: the run history, one SQLite database file that the window
// program and the console twin share (by default
// %APPDATA%\Vellbrook\history.db).
//
// It keeps every run (kind, start and end, outcome, stocks expected,
// answered, failed and refused) and, per stock and kind of text (main
// business, concepts, main-force cost text), each value with the first and
// last day and run it was seen: a new value row only when the text
// changes, so daily runs grow the file only by what changed. It also keeps
// the stock list (code, name, first and last run) and the codes that left
// it. Recording a run is one transaction (`Record`): a program killed at
// any point leaves the history as it was before the run. The database is
// in WAL mode with a busy time-out, so the window and a scheduled console
// run may read and write at the same time; its schema carries a version
// (`PRAGMA user_version`) and is migrated forward when opened.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vb {

// The kinds of text kept per stock.
enum class TextField : int {
  MainBusiness = 1,  // the company page's main business (kinds 1 and 2)
  Concepts = 2,      // the concept page's comma-terminated names (kinds 1 and 3)
  Cost = 3,          // the main-force cost text (kind 4)
};

// The kinds of change in the change report.
enum class ChangeKind : int {
  ConceptAdded = 1,     // 新增概念: `text` is the concept
  ConceptRemoved = 2,   // 移除概念: `text` is the concept
  BusinessChanged = 3,  // 主营业务变化: `oldText` and `text`
  NewStock = 4,         // 新股: a code new to the stock list
  Delisted = 5,         // 退出列表: a code no longer listed
};

// The caption of a change kind ("新增概念", ...); empty for any other value.
const char* ChangeKindName(ChangeKind kind);
// The change kind with that caption, or nothing.
std::optional<ChangeKind> ChangeKindNamed(std::string_view name);

// One value seen in a run.
struct StockText {
  std::string code;
  TextField field = TextField::MainBusiness;
  std::string value;
};

// One value seen in a run, read where it lies (a cell of the result table).
struct StockTextView {
  std::string_view code;
  TextField field = TextField::MainBusiness;
  std::string_view value;
};

// Hands a run's values one by one to `keep`; stops when `keep` returns
// false. A run of 100,000 stocks is recorded from its result table this
// way, a few rows at a time, with no copy of all its texts.
using TextKeeper = std::function<bool(const StockTextView&)>;
using TextSource = std::function<void(const TextKeeper& keep)>;

// One stock of the run's stock list.
struct ListedStock {
  std::string code;
  std::string name;
};

// What a run leaves in the history.
struct RunRecord {
  int kind = 0;
  std::string day;      // "YYYY-MM-DD", the day the run started
  std::string started;  // "YYYY-MM-DD HH:MM:SS"
  std::string ended;
  std::string outcome;  // "completed", "incomplete", ...
  int expected = 0;     // stocks the run expected
  int answered = 0;     // stocks whose pages answered
  int failed = 0;       // stocks whose pages still failed after the retries
  int refused = 0;      // of those, pages the site refused (403, 401, a verification page)
  std::vector<StockText> texts;     // the answered stocks' values
  TextSource moreTexts;             // more of them, kept after `texts`; may be empty
  std::vector<ListedStock> listing;  // the run's stock list; empty: the list is not updated
};

// The last value kept for a stock.
struct LastText {
  std::string value;
  std::string lastDay;  // the day it was last seen
};

// One line of the change report.
struct StockChange {
  int64_t run = 0;
  std::string day;  // the run's day
  std::string code;
  std::string name;  // from the stock list
  ChangeKind kind = ChangeKind::ConceptAdded;
  std::string text;     // the concept, the new main business, or empty
  std::string oldText;  // the old main business, or empty
};

// Which changes to report.
struct ChangeQuery {
  std::optional<ChangeKind> kind;  // only this kind
  std::string since;               // only runs from this day on ("YYYY-MM-DD"); empty: see `runs`
  int runs = 1;                    // without `since`: the last N runs that report changes
};

// One value of a stock over time.
struct StockHistoryEntry {
  TextField field = TextField::MainBusiness;
  std::string value;
  std::string firstDay;
  std::string lastDay;
};

// A kept run.
struct RunSummary {
  int64_t id = 0;
  int kind = 0;
  std::string day;
  std::string started;
  std::string outcome;
  int expected = 0;
  int answered = 0;
  int failed = 0;
};

class HistoryStore;

// The outcome of opening the history.
struct HistoryOpen {
  std::unique_ptr<HistoryStore> store;  // null: no history for this run
  std::string problem;                  // why not, in Chinese ("数据库文件已损坏，已另存为…")
  std::string setAside;                 // the damaged file's new path, when it was renamed
};

// Nothing here shows a message. `Open` tells why a file could not be used;
// a damaged file (not a database, or corrupt) is renamed aside with the
// date (history.db.damaged-YYYYMMDD-HHMMSS), never deleted, and the caller
// runs without history (collect/run_history.h says how). The change report
// is worked out from the kept values when asked for (`Changes`), so the
// file holds no second copy of any text. Texts are UTF-8; days
// "YYYY-MM-DD", times "YYYY-MM-DD HH:MM:SS", both local. One object is used
// by one thread at a time.
class HistoryStore {
 public:
  // The schema version this program writes.
  static constexpr int kSchemaVersion = 3;

  // Opens or creates the database at `path` (UTF-8; its environment
  // variables expanded), creating its folder,
  // and migrates its schema forward. A damaged file is set aside and a new
  // one is not made in its place for this run.
  static HistoryOpen Open(const std::string& path);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // The last values kept for these codes (those without one are left out).
  std::map<std::string, LastText> LastTexts(TextField field, const std::vector<std::string>& codes);

  // Records a run in one transaction; its id, or nothing when the database
  // failed (then nothing of the run is kept; `Problem` says why, and
  // `Damaged` whether the file is corrupt).
  std::optional<int64_t> Record(const RunRecord& run);

  // The change report (ordered by run, code, kind); runs of kinds 1 to 3
  // that completed report changes.
  std::vector<StockChange> Changes(const ChangeQuery& query);
  // The changes of one run.
  std::vector<StockChange> ChangesOfRun(int64_t run);
  // Every value of one stock, oldest first, per field.
  std::vector<StockHistoryEntry> StockHistory(const std::string& code);
  // The name of a stock from the stock list; empty when unknown.
  std::string StockName(const std::string& code);
  // The last `count` runs that report changes, newest first.
  std::vector<RunSummary> ReportingRuns(int count);

  // Why the last operation failed, and whether the file is damaged.
  const std::string& Problem() const { return problem_; }
  bool Damaged() const { return damaged_; }

  // The database handle, for the tests and benchmarks.
  sqlite3* Handle() const { return db_; }

  // The prepared statements of keeping one value (history_store.cpp).
  struct Steps;

 private:
  explicit HistoryStore(sqlite3* db);
  bool PrepareSteps();  // the statements of Record, once
  struct Statements;
  sqlite3* db_ = nullptr;  // owned
  std::unique_ptr<Statements> statements_;
  std::string problem_;
  bool damaged_ = false;
};

// Renames a damaged database (and its -wal and -shm files) aside:
// "<path>.damaged-YYYYMMDD-HHMMSS". The new path, or empty when it could not.
std::string SetAsideDamaged(const std::string& path);

// A path with its environment variables ("%APPDATA%\\Vellbrook\\history.db")
// expanded; as it is when one is unknown.
std::string ExpandedPath(const std::string& path);

// Today's day and the time now, local ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS").
std::string TodayText();
std::string NowText();

}  // namespace vb
