#include "collect/history_store.h"

#include <windows.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/text.h"
#include "base/unique.h"

namespace vb {
namespace {

// How long a writer waits for another program's transaction to end.
constexpr int kBusyTimeoutMs = 30000;

// The first schema (version 1): runs, and the values with their days.
constexpr char kSchemaVersion1[] = R"(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  kind INTEGER NOT NULL,
  day TEXT NOT NULL,
  started TEXT NOT NULL,
  ended TEXT NOT NULL,
  outcome TEXT NOT NULL,
  expected INTEGER NOT NULL,
  answered INTEGER NOT NULL,
  failed INTEGER NOT NULL);
CREATE TABLE texts(
  code TEXT NOT NULL,
  field INTEGER NOT NULL,
  first_run INTEGER NOT NULL,
  last_run INTEGER NOT NULL,
  first_day TEXT NOT NULL,
  last_day TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY(code, field, first_run)) WITHOUT ROWID;
CREATE INDEX texts_by_first_run ON texts(first_run);
PRAGMA user_version = 1;
)";

// Version 2: refused pages per run, whether a run reports changes, the
// stock list and the codes that left it, and when each stock's current
// value was last seen (`seen`), so that a run that changes nothing
// rewrites only that small table; a value row gets its last run and day
// once, when a new value follows it.
constexpr char kMigrationTo2[] = R"(
ALTER TABLE runs ADD COLUMN refused INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN reports INTEGER NOT NULL DEFAULT 0;
CREATE TABLE listed(
  code TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  first_run INTEGER NOT NULL,
  last_run INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX listed_by_last_run ON listed(last_run);
CREATE INDEX listed_by_first_run ON listed(first_run);
CREATE TABLE delisted(
  run INTEGER NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY(run, code)) WITHOUT ROWID;
CREATE TABLE seen(
  code TEXT NOT NULL,
  field INTEGER NOT NULL,
  last_run INTEGER NOT NULL,
  last_day TEXT NOT NULL,
  PRIMARY KEY(code, field)) WITHOUT ROWID;
INSERT INTO seen(code, field, last_run, last_day)
  SELECT code, field, last_run, last_day FROM texts t
  WHERE first_run = (SELECT max(first_run) FROM texts p WHERE p.code = t.code AND p.field = t.field);
PRAGMA user_version = 2;
)";

// Version 3: `seen` also holds the current value's first run and a digest
// of its text, so a run compares each of its texts with the small `seen`
// table alone and reads `texts` only for a value that changed. Rows of
// older files get both at their next run.
constexpr char kMigrationTo3[] = R"(
ALTER TABLE seen ADD COLUMN first_run INTEGER;
ALTER TABLE seen ADD COLUMN digest INTEGER;
PRAGMA user_version = 3;
)";

struct CloseStatement {
  bool operator()(sqlite3_stmt* statement) const { return sqlite3_finalize(statement) == SQLITE_OK; }
};
using Statement = Unique<sqlite3_stmt*, CloseStatement>;

bool IsDamage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

// A text column as it lies in the statement, valid until its next step or reset.
std::string_view ColumnView(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string_view(reinterpret_cast<const char*>(text),
                                 static_cast<size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

void Bind(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The comma-separated names of a concept text, in order, without empties.
std::vector<std::string> ConceptNames(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

std::string LocalTime(const char* format) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, format, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace

// The prepared statements of the frequent steps.
struct HistoryStore::Statements {
  Statement currentText;  // code, field -> seen first_run, digest, last_run, last_day
  Statement lastText;     // code, field -> first_run, value, seen last_run, seen last_day
  Statement closeText;    // last_run, last_day, code, field, first_run: a value that was followed
  Statement insertText;   // code, field, first_run, first_day, value
  Statement touchSeen;    // code, field, last_run, last_day, first_run, digest
  Statement upsertStock;  // code, name, run
  Statement previousText;  // code, field, before run -> value
};

struct HistoryStore::Steps {
  sqlite3_stmt* current = nullptr;  // not owned: the stock's current value as `seen` has it
  sqlite3_stmt* last = nullptr;    // not owned: the stock's last value and when it was seen
  sqlite3_stmt* close = nullptr;   // not owned: closes a followed value
  sqlite3_stmt* insert = nullptr;  // not owned: a new value
  sqlite3_stmt* seen = nullptr;    // not owned: the current value seen in this run
};

const char* ChangeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::ConceptAdded: return "新增概念";
    case ChangeKind::ConceptRemoved: return "移除概念";
    case ChangeKind::BusinessChanged: return "主营业务变化";
    case ChangeKind::NewStock: return "新股";
    case ChangeKind::Delisted: return "退出列表";
  }
  return "";
}

std::optional<ChangeKind> ChangeKindNamed(std::string_view name) {
  for (int k = 1; k <= 5; ++k) {
    if (name == ChangeKindName(static_cast<ChangeKind>(k))) return static_cast<ChangeKind>(k);
  }
  return std::nullopt;
}

std::string TodayText() { return LocalTime("%04u-%02u-%02u"); }
std::string NowText() { return LocalTime("%04u-%02u-%02u %02u:%02u:%02u"); }

std::string ExpandedPath(const std::string& path) {
  const std::wstring wide = ToWide(path);
  const DWORD size = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::wstring expanded(size, L'\0');
  const DWORD length = ExpandEnvironmentStringsW(wide.c_str(), expanded.data(), size);
  if (length == 0 || length > size) return path;
  expanded.resize(length - 1);
  return ToAnsi(expanded);
}

std::string SetAsideDamaged(const std::string& path) {
  const std::string aside = path + ".damaged-" + LocalTime("%04u%02u%02u-%02u%02u%02u");
  if (!MoveFileExW(ToWide(path).c_str(), ToWide(aside).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  // A journal of the damaged file must not be played into a new one.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::wstring from = ToWide(path + suffix);
    if (GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES) {
      MoveFileExW(from.c_str(), ToWide(aside + suffix).c_str(), MOVEFILE_WRITE_THROUGH);
    }
  }
  return aside;
}

namespace {

// Creates the folders of `path` (UTF-8) that are missing.
void MakeParentFolders(const std::string& path) {
  const std::wstring wide = ToWide(path);
  for (size_t at = wide.find_first_of(L"\\/", 3); at != std::wstring::npos; at = wide.find_first_of(L"\\/", at + 1)) {
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  }
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int UserVersion(sqlite3* db, int& version) {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) return code;
  code = sqlite3_step(statement.get());
  if (code != SQLITE_ROW) return code;
  version = sqlite3_column_int(statement.get(), 0);
  return SQLITE_OK;
}

// Brings the schema to the current version, each step in a transaction of
// its own. A file from a newer program is left alone and not used.
int MigrateSchema(sqlite3* db, std::string& problem) {
  int version = 0;
  if (int code = UserVersion(db, version); code != SQLITE_OK) return code;
  if (version > HistoryStore::kSchemaVersion) {
    problem = "数据库来自更新版本的程序（版本" + std::to_string(version) + "）";
    return SQLITE_ERROR;
  }
  const char* steps[] = {kSchemaVersion1, kMigrationTo2, kMigrationTo3};
  for (int v = version; v < HistoryStore::kSchemaVersion; ++v) {
    if (int code = Exec(db, "BEGIN IMMEDIATE"); code != SQLITE_OK) return code;
    // Another program may have migrated it meanwhile.
    int now = 0;
    if (int code = UserVersion(db, now); code != SQLITE_OK || now != v) {
      Exec(db, "ROLLBACK");
      if (code != SQLITE_OK) return code;
      v = now - 1;
      continue;
    }
    if (int code = Exec(db, steps[v]); code != SQLITE_OK) {
      Exec(db, "ROLLBACK");
      return code;
    }
    if (int code = Exec(db, "COMMIT"); code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

// Opens the file and sets it up; an SQLite result code.
int OpenDatabase(const std::string& path, sqlite3*& db, std::string& problem) {
  int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // Reading the schema finds a file that is no database at all.
  if ((code = Exec(db, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return code;
  if ((code = Exec(db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF")) != SQLITE_OK) return code;
  if ((code = MigrateSchema(db, problem)) != SQLITE_OK) return code;
  // A quick look over the pages finds a file damaged inside.
  sqlite3_stmt* raw = nullptr;
  if ((code = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &raw, nullptr)) != SQLITE_OK) return code;
  Statement check(raw);
  code = sqlite3_step(check.get());
  if (code != SQLITE_ROW) return code;
  if (Column(check.get(), 0) != "ok") return SQLITE_CORRUPT;
  return SQLITE_OK;
}

}  // namespace

HistoryOpen HistoryStore::Open(const std::string& given) {
  HistoryOpen result;
  const std::string path = ExpandedPath(given);
  if (path.empty() || path.find('%') != std::string::npos) {
    result.problem = "未找到历史记录文件的位置";
    return result;
  }
  MakeParentFolders(path);
  sqlite3* db = nullptr;
  std::string problem;
  const int code = OpenDatabase(path, db, problem);
  if (code == SQLITE_OK) {
    result.store.reset(new HistoryStore(db));
    return result;
  }
  const std::string reason = problem.empty() ? std::string(sqlite3_errstr(code)) : problem;
  sqlite3_close_v2(db);
  if (IsDamage(code)) {
    result.setAside = SetAsideDamaged(path);
    result.problem = result.setAside.empty() ? "数据库文件已损坏（" + reason + "）"
                                             : "数据库文件已损坏，已另存为" + result.setAside;
  } else {
    result.problem = "无法打开" + path + "（" + reason + "）";
  }
  return result;
}

HistoryStore::HistoryStore(sqlite3* db) : db_(db) {}

HistoryStore::~HistoryStore() {
  statements_.reset();
  sqlite3_close_v2(db_);
}

namespace {

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return Statement(raw);
}

// Runs a statement that gives no rows; resets it for the next use.
int StepDone(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  sqlite3_reset(statement);
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace

std::map<std::string, LastText> HistoryStore::LastTexts(TextField field, const std::vector<std::string>& codes) {
  std::map<std::string, LastText> texts;
  Statement query = Prepare(db_,
                            "SELECT t.value, coalesce(s.last_day, t.last_day) FROM texts t "
                            "LEFT JOIN seen s ON s.code = t.code AND s.field = t.field "
                            "WHERE t.code = ?1 AND t.field = ?2 ORDER BY t.first_run DESC LIMIT 1");
  if (!query) {
    problem_ = sqlite3_errmsg(db_);
    return texts;
  }
  for (const std::string& code : codes) {
    Bind(query.get(), 1, code);
    sqlite3_bind_int(query.get(), 2, static_cast<int>(field));
    if (sqlite3_step(query.get()) == SQLITE_ROW) {
      texts[code] = {.value = Column(query.get(), 0), .lastDay = Column(query.get(), 1)};
    }
    sqlite3_reset(query.get());
  }
  return texts;
}

namespace {

// A 64-bit FNV-1a digest of a value's text: equal texts have equal
// digests, and two texts of one stock that differ share one by chance
// about once in 2^64.
int64_t ValueDigest(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return static_cast<int64_t>(hash);
}

// A stock's current value of one kind of text, as a run compares it.
struct CurrentValue {
  bool known = false;     // the stock has a value of this kind
  bool same = false;      // it is the run's text
  int64_t firstRun = 0;   // its row in `texts`
  int64_t seenRun = 0;    // when it was last seen
  std::string seenDay;    // the day of that run, copied only for a changed value
};

// The current value from `seen` when the row has its digest (version 3 on);
// else from `texts` itself, comparing the text where SQLite holds it.
int FindCurrentValue(const HistoryStore::Steps& s, const StockTextView& text, int64_t digest, CurrentValue& value) {
  Bind(s.current, 1, text.code);
  sqlite3_bind_int(s.current, 2, static_cast<int>(text.field));
  int code = sqlite3_step(s.current);
  const bool hasDigest = code == SQLITE_ROW && sqlite3_column_type(s.current, 0) != SQLITE_NULL &&
                         sqlite3_column_type(s.current, 1) != SQLITE_NULL;
  if (hasDigest) {
    value = {.known = true,
             .same = sqlite3_column_int64(s.current, 1) == digest,
             .firstRun = sqlite3_column_int64(s.current, 0),
             .seenRun = sqlite3_column_int64(s.current, 2)};
    if (!value.same) value.seenDay = Column(s.current, 3);
  }
  sqlite3_reset(s.current);
  if (code != SQLITE_ROW && code != SQLITE_DONE) return code;
  if (hasDigest) return SQLITE_OK;

  Bind(s.last, 1, text.code);
  sqlite3_bind_int(s.last, 2, static_cast<int>(text.field));
  code = sqlite3_step(s.last);
  value = {};
  if (code == SQLITE_ROW) {
    value.known = true;
    value.same = ColumnView(s.last, 1) == text.value;
    value.firstRun = sqlite3_column_int64(s.last, 0);
    value.seenRun = sqlite3_column_int64(s.last, 2);
    if (!value.same) value.seenDay = Column(s.last, 3);
  }
  sqlite3_reset(s.last);
  return code == SQLITE_ROW || code == SQLITE_DONE ? SQLITE_OK : code;
}

// Keeps one value: when the text is the stock's last one, only the day it
// was seen moves on; else the last row is closed at the day it was last
// seen and a new row starts. `texts` is read only for a new value.
int KeepText(const HistoryStore::Steps& s, const StockTextView& text, int64_t run, const std::string& day) {
  const int64_t digest = ValueDigest(text.value);
  CurrentValue current;
  int code = FindCurrentValue(s, text, digest, current);
  if (code != SQLITE_OK) return code;
  if (current.known && !current.same) {
    sqlite3_bind_int64(s.close, 1, current.seenRun);
    Bind(s.close, 2, current.seenDay);
    Bind(s.close, 3, text.code);
    sqlite3_bind_int(s.close, 4, static_cast<int>(text.field));
    sqlite3_bind_int64(s.close, 5, current.firstRun);
    if ((code = StepDone(s.close)) != SQLITE_OK) return code;
  }
  if (!current.same) {
    Bind(s.insert, 1, text.code);
    sqlite3_bind_int(s.insert, 2, static_cast<int>(text.field));
    sqlite3_bind_int64(s.insert, 3, run);
    Bind(s.insert, 4, day);
    Bind(s.insert, 5, text.value);
    if ((code = StepDone(s.insert)) != SQLITE_OK) return code;
  }
  Bind(s.seen, 1, text.code);
  sqlite3_bind_int(s.seen, 2, static_cast<int>(text.field));
  sqlite3_bind_int64(s.seen, 3, run);
  Bind(s.seen, 4, day);
  sqlite3_bind_int64(s.seen, 5, current.same ? current.firstRun : run);
  sqlite3_bind_int64(s.seen, 6, digest);
  return StepDone(s.seen);
}

// Updates the stock list from a run's and keeps the codes that were in the
// list's previous run but are not in this one.
int RecordListing(sqlite3* db, sqlite3_stmt* upsert, const std::vector<ListedStock>& listing, int64_t run) {
  Statement previous = Prepare(db, "SELECT max(id) FROM runs WHERE reports = 1 AND id < ?1");
  if (!previous) return sqlite3_errcode(db);
  sqlite3_bind_int64(previous.get(), 1, run);
  int code = sqlite3_step(previous.get());
  if (code != SQLITE_ROW) return code;
  const int64_t before = sqlite3_column_int64(previous.get(), 0);  // 0: none
  for (const ListedStock& stock : listing) {
    Bind(upsert, 1, stock.code);
    Bind(upsert, 2, stock.name);
    sqlite3_bind_int64(upsert, 3, run);
    if ((code = StepDone(upsert)) != SQLITE_OK) return code;
  }
  if (before == 0) return SQLITE_OK;
  Statement left = Prepare(db,
                           "INSERT OR IGNORE INTO delisted(run, code, name) "
                           "SELECT ?1, code, name FROM listed WHERE last_run = ?2");
  if (!left) return sqlite3_errcode(db);
  sqlite3_bind_int64(left.get(), 1, run);
  sqlite3_bind_int64(left.get(), 2, before);
  return StepDone(left.get());
}

}  // namespace

bool HistoryStore::PrepareSteps() {
  auto steps = std::make_unique<Statements>();
  // Each is checked at once, so the problem is the failing one's.
  if (!(steps->currentText = Prepare(db_,
                                     "SELECT first_run, digest, last_run, last_day FROM seen "
                                     "WHERE code = ?1 AND field = ?2"))) {
    return false;
  }
  if (!(steps->lastText = Prepare(db_,
                                  "SELECT t.first_run, t.value, coalesce(s.last_run, t.last_run), "
                                  "coalesce(s.last_day, t.last_day) FROM texts t "
                                  "LEFT JOIN seen s ON s.code = t.code AND s.field = t.field "
                                  "WHERE t.code = ?1 AND t.field = ?2 ORDER BY t.first_run DESC LIMIT 1"))) {
    return false;
  }
  if (!(steps->closeText = Prepare(db_,
                                   "UPDATE texts SET last_run = ?1, last_day = ?2 "
                                   "WHERE code = ?3 AND field = ?4 AND first_run = ?5"))) {
    return false;
  }
  if (!(steps->insertText = Prepare(db_,
                                    "INSERT INTO texts(code, field, first_run, last_run, first_day, last_day, value) "
                                    "VALUES(?1, ?2, ?3, ?3, ?4, ?4, ?5)"))) {
    return false;
  }
  if (!(steps->touchSeen = Prepare(db_,
                                   "INSERT INTO seen(code, field, last_run, last_day, first_run, digest) "
                                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                                   "ON CONFLICT(code, field) DO UPDATE SET last_run = excluded.last_run, "
                                   "last_day = excluded.last_day, first_run = excluded.first_run, "
                                   "digest = excluded.digest"))) {
    return false;
  }
  if (!(steps->upsertStock = Prepare(db_,
                                     "INSERT INTO listed(code, name, first_run, last_run) VALUES(?1, ?2, ?3, ?3) "
                                     "ON CONFLICT(code) DO UPDATE SET name = excluded.name, "
                                     "last_run = excluded.last_run"))) {
    return false;
  }
  statements_ = std::move(steps);
  return true;
}

std::optional<int64_t> HistoryStore::Record(const RunRecord& run) {
  problem_.clear();
  auto fail = [&](int code) -> std::optional<int64_t> {
    problem_ = sqlite3_errmsg(db_);
    damaged_ = IsDamage(code) || IsDamage(sqlite3_extended_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    return std::nullopt;
  };
  if (!statements_ && !PrepareSteps()) return fail(sqlite3_errcode(db_));
  Statements& s = *statements_;
  if (int code = Exec(db_, "BEGIN IMMEDIATE"); code != SQLITE_OK) return fail(code);

  Statement insertRun = Prepare(db_,
                                "INSERT INTO runs(kind, day, started, ended, outcome, expected, answered, failed, "
                                "refused, reports) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  if (!insertRun) return fail(sqlite3_errcode(db_));
  const bool reports = !run.listing.empty();
  sqlite3_bind_int(insertRun.get(), 1, run.kind);
  Bind(insertRun.get(), 2, run.day);
  Bind(insertRun.get(), 3, run.started);
  Bind(insertRun.get(), 4, run.ended);
  Bind(insertRun.get(), 5, run.outcome);
  sqlite3_bind_int(insertRun.get(), 6, run.expected);
  sqlite3_bind_int(insertRun.get(), 7, run.answered);
  sqlite3_bind_int(insertRun.get(), 8, run.failed);
  sqlite3_bind_int(insertRun.get(), 9, run.refused);
  sqlite3_bind_int(insertRun.get(), 10, reports ? 1 : 0);
  if (int code = StepDone(insertRun.get()); code != SQLITE_OK) return fail(code);
  const int64_t id = sqlite3_last_insert_rowid(db_);

  const Steps steps{.current = s.currentText.get(), .last = s.lastText.get(), .close = s.closeText.get(),
                    .insert = s.insertText.get(), .seen = s.touchSeen.get()};
  int kept = SQLITE_OK;
  const TextKeeper keep = [&](const StockTextView& text) {
    kept = KeepText(steps, text, id, run.day);
    return kept == SQLITE_OK;
  };
  for (const StockText& text : run.texts) {
    if (!keep({.code = text.code, .field = text.field, .value = text.value})) break;
  }
  if (kept == SQLITE_OK && run.moreTexts) run.moreTexts(keep);
  if (kept != SQLITE_OK) return fail(kept);
  if (reports) {
    if (int code = RecordListing(db_, s.upsertStock.get(), run.listing, id); code != SQLITE_OK) return fail(code);
  }
  if (int code = Exec(db_, "COMMIT"); code != SQLITE_OK) return fail(code);
  return id;
}

std::vector<StockChange> HistoryStore::ChangesOfRun(int64_t run) {
  std::vector<StockChange> changes;
  Statement about = Prepare(db_,
                            "SELECT day, EXISTS(SELECT 1 FROM runs WHERE reports = 1 AND id < ?1) "
                            "FROM runs WHERE id = ?1 AND reports = 1");
  Statement changed = Prepare(db_,
                              "SELECT t.code, t.field, t.value, coalesce(l.name, ''), ("
                              "  SELECT p.value FROM texts p WHERE p.code = t.code AND p.field = t.field "
                              "  AND p.first_run < ?1 ORDER BY p.first_run DESC LIMIT 1) "
                              "FROM texts t LEFT JOIN listed l ON l.code = t.code "
                              "WHERE t.first_run = ?1 AND t.field IN (1, 2)");
  Statement added = Prepare(db_, "SELECT code, name FROM listed WHERE first_run = ?1");
  Statement left = Prepare(db_, "SELECT code, name FROM delisted WHERE run = ?1");
  if (!about || !changed || !added || !left) {
    problem_ = sqlite3_errmsg(db_);
    return changes;
  }
  sqlite3_bind_int64(about.get(), 1, run);
  if (sqlite3_step(about.get()) != SQLITE_ROW) return changes;
  const std::string day = Column(about.get(), 0);
  const bool hadList = sqlite3_column_int(about.get(), 1) != 0;
  auto change = [&](std::string code, std::string name, ChangeKind kind, std::string text = {},
                    std::string oldText = {}) {
    changes.push_back({.run = run, .day = day, .code = std::move(code), .name = std::move(name), .kind = kind,
                       .text = std::move(text), .oldText = std::move(oldText)});
  };

  sqlite3_bind_int64(changed.get(), 1, run);
  while (sqlite3_step(changed.get()) == SQLITE_ROW) {
    if (sqlite3_column_type(changed.get(), 4) == SQLITE_NULL) continue;  // first seen: nothing to compare
    const std::string code = Column(changed.get(), 0), value = Column(changed.get(), 2);
    const std::string name = Column(changed.get(), 3), before = Column(changed.get(), 4);
    if (static_cast<TextField>(sqlite3_column_int(changed.get(), 1)) == TextField::MainBusiness) {
      change(code, name, ChangeKind::BusinessChanged, value, before);
      continue;
    }
    const std::vector<std::string> now = ConceptNames(value), then = ConceptNames(before);
    const std::set<std::string> nowSet(now.begin(), now.end()), thenSet(then.begin(), then.end());
    for (const std::string& theme : now) {
      if (!thenSet.contains(theme)) change(code, name, ChangeKind::ConceptAdded, theme);
    }
    for (const std::string& theme : then) {
      if (!nowSet.contains(theme)) change(code, name, ChangeKind::ConceptRemoved, theme);
    }
  }
  if (hadList) {
    sqlite3_bind_int64(added.get(), 1, run);
    while (sqlite3_step(added.get()) == SQLITE_ROW) {
      change(Column(added.get(), 0), Column(added.get(), 1), ChangeKind::NewStock);
    }
  }
  sqlite3_bind_int64(left.get(), 1, run);
  while (sqlite3_step(left.get()) == SQLITE_ROW) change(Column(left.get(), 0), Column(left.get(), 1), ChangeKind::Delisted);
  std::stable_sort(changes.begin(), changes.end(), [](const StockChange& a, const StockChange& b) {
    return a.code != b.code ? a.code < b.code : static_cast<int>(a.kind) < static_cast<int>(b.kind);
  });
  return changes;
}

std::vector<RunSummary> HistoryStore::ReportingRuns(int count) {
  std::vector<RunSummary> runs;
  Statement query = Prepare(db_,
                            "SELECT id, kind, day, started, outcome, expected, answered, failed FROM runs "
                            "WHERE reports = 1 ORDER BY id DESC LIMIT ?1");
  if (!query) return runs;
  sqlite3_bind_int(query.get(), 1, count);
  while (sqlite3_step(query.get()) == SQLITE_ROW) {
    runs.push_back({.id = sqlite3_column_int64(query.get(), 0),
                    .kind = sqlite3_column_int(query.get(), 1),
                    .day = Column(query.get(), 2),
                    .started = Column(query.get(), 3),
                    .outcome = Column(query.get(), 4),
                    .expected = sqlite3_column_int(query.get(), 5),
                    .answered = sqlite3_column_int(query.get(), 6),
                    .failed = sqlite3_column_int(query.get(), 7)});
  }
  return runs;
}

std::vector<StockChange> HistoryStore::Changes(const ChangeQuery& query) {
  std::vector<int64_t> runs;
  if (query.since.empty()) {
    for (const RunSummary& run : ReportingRuns(std::max(query.runs, 1))) runs.insert(runs.begin(), run.id);
  } else {
    Statement since = Prepare(db_, "SELECT id FROM runs WHERE reports = 1 AND day >= ?1 ORDER BY id");
    if (!since) return {};
    Bind(since.get(), 1, query.since);
    while (sqlite3_step(since.get()) == SQLITE_ROW) runs.push_back(sqlite3_column_int64(since.get(), 0));
  }
  std::vector<StockChange> changes;
  for (const int64_t run : runs) {
    for (StockChange& change : ChangesOfRun(run)) {
      if (!query.kind || change.kind == *query.kind) changes.push_back(std::move(change));
    }
  }
  return changes;
}

std::vector<StockHistoryEntry> HistoryStore::StockHistory(const std::string& code) {
  std::vector<StockHistoryEntry> entries;
  Statement query = Prepare(db_,
                            "SELECT t.field, t.value, t.first_day, CASE WHEN t.first_run = "
                            "(SELECT max(p.first_run) FROM texts p WHERE p.code = t.code AND p.field = t.field) "
                            "THEN coalesce(s.last_day, t.last_day) ELSE t.last_day END FROM texts t "
                            "LEFT JOIN seen s ON s.code = t.code AND s.field = t.field "
                            "WHERE t.code = ?1 ORDER BY t.field, t.first_run");
  if (!query) return entries;
  Bind(query.get(), 1, code);
  while (sqlite3_step(query.get()) == SQLITE_ROW) {
    entries.push_back({.field = static_cast<TextField>(sqlite3_column_int(query.get(), 0)),
                       .value = Column(query.get(), 1),
                       .firstDay = Column(query.get(), 2),
                       .lastDay = Column(query.get(), 3)});
  }
  return entries;
}

std::string HistoryStore::StockName(const std::string& code) {
  Statement query = Prepare(db_, "SELECT name FROM listed WHERE code = ?1");
  if (!query) return {};
  Bind(query.get(), 1, code);
  return sqlite3_step(query.get()) == SQLITE_ROW ? Column(query.get(), 0) : std::string();
}

}  // namespace vb
