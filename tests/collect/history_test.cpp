// The run history on a real database file in a temporary folder: what a run
// keeps, the fill of failed pages, the change report over sample days, and
// the faults (a damaged file, two writers, the first schema).
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <thread>

#include "collect/change_report.h"
#include "collect/controller.h"
#include "collect/export.h"
#include "collect/history_store.h"
#include "collect/run_history.h"
#include "recording_display.h"
#include "test_folder.h"
#include "tools/sample-service/sample_service.h"

namespace vb {
namespace {

// How many rows a query counts.
int Count(HistoryStore& store, const char* sql) {
  // SQL that does not prepare and a query without a row both give -1, which no expected count
  // equals, so a broken query cannot pass for an empty table.
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(store.Handle(), sql, -1, &statement, nullptr) != SQLITE_OK) return -1;
  // The column is read before the finalize below, which ends the statement and the row with it.
  const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
  sqlite3_finalize(statement);
  return count;
}

// A failed open is reported with its problem and gives back a null pointer. It has to be EXPECT
// here, since ASSERT returns without a value and does not compile in a function that returns one.
std::unique_ptr<HistoryStore> OpenStore(const std::string& path) {
  HistoryOpen opened = HistoryStore::Open(path);
  EXPECT_TRUE(opened.store) << opened.problem;
  return std::move(opened.store);
}

// The kind is 3 whatever field the texts carry; tests that store another field rely on the field
// inside each StockText, not on the run's kind. Without a listing argument the run carries no
// stock list.
RunRecord TextRun(const std::string& day, std::vector<StockText> texts, std::vector<ListedStock> listing = {}) {
  return {.kind = 3, .day = day, .started = day + " 18:30:00", .ended = day + " 18:40:00", .outcome = "completed",
          .texts = std::move(texts), .listing = std::move(listing)};
}

TEST(HistoryStore, KeepsANewValueRowOnlyWhenTheTextChanges) {
  test::TestFolder folder;
  auto store = OpenStore(folder.File("history.db"));
  const std::vector<ListedStock> list = {{"600000", "浦发银行"}};
  // Each pair is one run. Days 1 and 2 share a text and so do days 3 and 4, so four runs should
  // leave two value rows, each stretched over two days.
  for (const auto& [day, text] : std::vector<std::pair<std::string, std::string>>{
           {"2027-01-01", "A,B,"}, {"2027-01-02", "A,B,"}, {"2027-01-03", "A,C,"}, {"2027-01-04", "A,C,"}}) {
    ASSERT_TRUE(store->Record(TextRun(day, {{"600000", TextField::Concepts, text}}, list))) << store->Problem();
  }
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM runs"), 4);
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM texts"), 2);
  const std::vector<StockHistoryEntry> entries = store->StockHistory("600000");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].value, "A,B,");
  EXPECT_EQ(entries[0].firstDay, "2027-01-01");
  // The second run saw the same text, so it only moved the row's last day on from 2027-01-01.
  EXPECT_EQ(entries[0].lastDay, "2027-01-02");
  EXPECT_EQ(entries[1].value, "A,C,");
  EXPECT_EQ(entries[1].firstDay, "2027-01-03");
  EXPECT_EQ(entries[1].lastDay, "2027-01-04");
  // 000001 was never recorded: it is left out of the result and not returned with an empty text.
  EXPECT_EQ(store->LastTexts(TextField::Concepts, {"600000", "000001"}).size(), 1u);
  EXPECT_EQ(store->LastTexts(TextField::Concepts, {"600000"})["600000"].lastDay, "2027-01-04");
  // Texts are looked up by field as well as code, so a concept text never answers for the main
  // business.
  EXPECT_TRUE(store->LastTexts(TextField::MainBusiness, {"600000"}).empty());

  // The change is reported by the run that saw it, against the value before.
  const std::vector<StockChange> changes = store->Changes({.since = "2027-01-01"});
  ASSERT_EQ(changes.size(), 2u);
  // "A,B," against "A,C," is compared concept by concept: C is added and B removed, while A, on
  // both sides, gives no change.
  EXPECT_EQ(changes[0].kind, ChangeKind::ConceptAdded);
  EXPECT_EQ(changes[0].text, "C");
  EXPECT_EQ(changes[0].name, "浦发银行");
  EXPECT_EQ(changes[0].day, "2027-01-03");
  EXPECT_EQ(changes[1].kind, ChangeKind::ConceptRemoved);
  EXPECT_EQ(changes[1].text, "B");
  EXPECT_TRUE(store->Changes({}).empty());  // the last run changed nothing
}

// The runs carry no texts, so every change must come from comparing the second listing with the
// first: 000001 is in both and gives nothing, 000002 has gone and 000003 has come.
TEST(HistoryStore, StockListGivesNewAndDelistedCodes) {
  test::TestFolder folder;
  auto store = OpenStore(folder.File("history.db"));
  ASSERT_TRUE(store->Record(TextRun("2027-01-01", {}, {{"000001", "平安银行"}, {"000002", "万科Ａ"}})));
  ASSERT_TRUE(store->Record(TextRun("2027-01-02", {}, {{"000001", "平安银行"}, {"000003", "新股一"}})));
  const std::vector<StockChange> changes = store->Changes({});
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].code, "000002");
  EXPECT_EQ(changes[0].kind, ChangeKind::Delisted);
  // The latest listing no longer has this code, so its name has to come from the earlier one.
  EXPECT_EQ(changes[0].name, "万科Ａ");
  EXPECT_EQ(changes[1].code, "000003");
  EXPECT_EQ(changes[1].kind, ChangeKind::NewStock);
  EXPECT_EQ(store->Changes({.kind = ChangeKind::NewStock}).size(), 1u);
}

// The first schema, as the first program wrote it, with a run and a value.
constexpr char kFirstSchemaFile[] = R"(
CREATE TABLE runs(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, day TEXT NOT NULL, started TEXT NOT NULL,
  ended TEXT NOT NULL, outcome TEXT NOT NULL, expected INTEGER NOT NULL, answered INTEGER NOT NULL,
  failed INTEGER NOT NULL);
CREATE TABLE texts(code TEXT NOT NULL, field INTEGER NOT NULL, first_run INTEGER NOT NULL,
  last_run INTEGER NOT NULL, first_day TEXT NOT NULL, last_day TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(code, field, first_run)) WITHOUT ROWID;
CREATE INDEX texts_by_first_run ON texts(first_run);
INSERT INTO runs VALUES(1, 2, '2026-12-30', '2026-12-30 18:00:00', '2026-12-30 18:20:00', 'completed', 2, 2, 0);
INSERT INTO texts VALUES('600000', 1, 1, 1, '2026-12-30', '2026-12-30', '吸收公众存款');
INSERT INTO texts VALUES('000001', 1, 1, 1, '2026-12-30', '2026-12-30', '商业银行业务');
PRAGMA user_version = 1;
)";

TEST(HistoryStore, MigrationFromTheFirstSchemaKeepsEveryRow) {
  test::TestFolder folder;
  const std::string path = folder.File("history.db");
  // The old file is made through SQLite itself, because HistoryStore::Open leaves a file at its
  // own schema version and there would be nothing to migrate.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kFirstSchemaFile, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  auto store = OpenStore(path);
  // The file starts at user_version 1; opening it has to bring this number up along with the
  // tables.
  EXPECT_EQ(Count(*store, "PRAGMA user_version"), HistoryStore::kSchemaVersion);
  // The first schema has neither column, so the old run must come through with 0 in both.
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM runs WHERE refused = 0 AND reports = 0"), 1);
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM texts"), 2);
  EXPECT_EQ(store->LastTexts(TextField::MainBusiness, {"600000"})["600000"].value, "吸收公众存款");
  // The migrated file takes the next run, which compares with the old values.
  ASSERT_TRUE(store->Record({.kind = 2, .day = "2027-01-04", .outcome = "completed",
                             .texts = {{"600000", TextField::MainBusiness, "吸收公众存款；发放贷款"}},
                             .listing = {{"600000", "浦发银行"}}}));
  // 600000 appears in a listing for the first time, yet only its changed business is reported: the
  // old file held no listing to compare with, so the stock does not count as new.
  const std::vector<StockChange> changes = store->Changes({});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, ChangeKind::BusinessChanged);
  EXPECT_EQ(changes[0].oldText, "吸收公众存款");
  // A value from before the digests (000001) and one recorded since, both
  // unchanged: no new rows, and both now compare through `seen`.
  ASSERT_TRUE(store->Record({.kind = 2, .day = "2027-01-05", .outcome = "completed",
                             .texts = {{"600000", TextField::MainBusiness, "吸收公众存款；发放贷款"},
                                       {"000001", TextField::MainBusiness, "商业银行业务"}},
                             .listing = {{"600000", "浦发银行"}, {"000001", "平安银行"}}}));
  // Two rows came from the first schema and the run of 2027-01-04 added one for the changed
  // business. The run of 2027-01-05 repeats known texts and adds none.
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM texts"), 3);
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM seen WHERE digest IS NOT NULL AND first_run IS NOT NULL"), 2);
  // The store is let go first, so the next line really opens the file again.
  store.reset();
  EXPECT_EQ(OpenStore(path)->StockHistory("000001").size(), 1u);  // opening again migrates nothing
}

TEST(HistoryStore, TwoWritersAtOnceBothKeepEveryRun) {
  test::TestFolder folder;
  const std::string path = folder.File("history.db");
  OpenStore(path);  // made once, so both open the same schema
  constexpr int kRuns = 15;
  // Each thread opens its own store on the shared file and counts into its own int, so the threads
  // share nothing in memory that they write. If the open fails the loop is skipped, the count
  // stays 0 and the checks below fail.
  auto writer = [&](const std::string& prefix, int* kept) {
    auto store = OpenStore(path);
    for (int r = 0; r < kRuns && store; ++r) {
      std::vector<StockText> texts;
      // The codes run from 601000 to 601199 for one writer and from 001000 to 001199 for the
      // other, so no row belongs to both. The text changes with each run, which makes each run add
      // 200 rows.
      for (int s = 0; s < 200; ++s) {
        texts.push_back({prefix + std::to_string(1000 + s), TextField::MainBusiness, "业务" + std::to_string(r)});
      }
      // Only a run that was really kept is counted, so a writer turned away by the other's lock
      // shows up as a count below 15.
      if (store->Record(TextRun("2027-01-04", std::move(texts)))) ++*kept;
    }
  };
  int first = 0, second = 0;
  std::jthread a(writer, "60", &first), b(writer, "00", &second);
  // The counts are read right after this; left to their destructors, the threads would be joined
  // only at the end of the test.
  a.join();
  b.join();
  EXPECT_EQ(first, kRuns);
  EXPECT_EQ(second, kRuns);
  auto store = OpenStore(path);
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM runs"), 2 * kRuns);
  // 2 writers, 200 stocks and 15 runs make 6000 rows; fewer would mean that part of a run was
  // lost.
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM texts"), 2 * 200 * kRuns);
}

// A file that is no database, and a database damaged inside.
TEST(HistoryStore, DamagedFileIsSetAsideAndNeverDeleted) {
  // The damage function gets a path in a fresh folder and must leave a file there that cannot be
  // used, building it first if need be.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const Case cases[] = {
      {"no database", [](const std::string& path) { test::WriteFileBytes(path, std::string(9000, 'x')); }},
      {"damaged pages",
       [](const std::string& path) {
         {
           // The inner scope closes the store before the file's bytes are read and overwritten.
           auto store = OpenStore(path);
           std::vector<StockText> texts;
           // 400 stocks make the file long enough to have the two pages that are overwritten
           // below.
           for (int s = 0; s < 400; ++s) texts.push_back({std::to_string(600000 + s), TextField::Concepts, "A,B,C,"});
           store->Record(TextRun("2027-01-03", texts));
           // In write-ahead mode fresh rows may still sit in the side file; the checkpoint moves
           // them into the main file, the one that is damaged here.
           sqlite3_exec(store->Handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
         }
         std::string bytes = test::ReadFileBytes(path);
         // The file is a whole number of 4096-byte pages, so more than 12000 bytes means at least
         // 12288, and the fill below stays inside the string.
         ASSERT_GT(bytes.size(), 12000u);
         // Page 1 is left as it was, so the file still begins like a sound database and the damage
         // has to be found further in.
         std::fill(bytes.begin() + 4096, bytes.begin() + 12288, '\x5A');  // pages 2 and 3
         test::WriteFileBytes(path, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestFolder folder;
    const std::string path = folder.File("history.db");
    c.damage(path);
    // Read after the damage and before the open, to prove below that the file set aside has the
    // same bytes.
    const std::string damaged = test::ReadFileBytes(path);
    HistoryOpen opened = HistoryStore::Open(path);
    EXPECT_FALSE(opened.store);
    EXPECT_TRUE(opened.problem.starts_with("数据库文件已损坏，已另存为")) << opened.problem;
    ASSERT_FALSE(opened.setAside.empty());
    EXPECT_TRUE(opened.setAside.starts_with(path + ".damaged-"));
    EXPECT_EQ(test::ReadFileBytes(opened.setAside), damaged);
    // The file was moved and not copied, which leaves the path free for a new database.
    EXPECT_FALSE(test::FileExists(path));
    EXPECT_TRUE(OpenStore(path));  // the next run starts a new one
  }
}

// A job run against the sample service with a run history.
struct HistoryRun {
  // Sets up a whole collection in one object: the service to ask, the settings that lead to it,
  // and the controller with its history. Two objects made one after the other on the same path act
  // as two starts of the program on one history file.
  explicit HistoryRun(const std::string& path, SampleServiceOptions options, bool fill = true,
                      Services services = Services::Classic)
      : service(std::move(options)), history({.path = path, .fill = fill}) {
    // EXPECT again, since a constructor cannot use ASSERT either.
    EXPECT_TRUE(service.Start());
    settings.services = services;
    // Today's services take a host with its scheme; the older ones plain http.
    const std::string host = services == Services::Current ? "http://" + service.Host() : service.Host();
    // All three kinds of request go to the one local service, so no test reaches a real host.
    settings.quoteHost = settings.pageHost = settings.datacenterHost = host;
    settings.restMs = 0;
    // With no retries and no rest a failing page is given up at once, which keeps these runs
    // short.
    settings.retries = 0;
    controller.SetHistory(&history);
  }
  // The kind is set on the display, as a user would choose it, and the controller runs whatever is
  // selected there. The outcome belongs to the controller, so use it only while this object lives,
  // and read it before the next Run.
  const RunOutcome& Run(int kind) {
    display.kind = kind;
    controller.RunSelectedJob();
    return controller.LastRun();
  }
  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse, so the controller, made from the settings, table and display and handed a pointer to
  // the history, comes last and goes first.
  SampleService service;
  Settings settings;
  ResultTable table;
  test::RecordingDisplay display;
  RunHistory history;
  CollectionController controller{settings, table, display};
};

// The rows of a code in a table.
std::vector<int> RowsOf(const ResultTable& table, const std::string& code) {
  // Rows are numbered from 1, so the last one is RowCount() itself. A list is returned because
  // kind 1 gives a stock two rows.
  std::vector<int> rows;
  for (int r = 1; r <= table.RowCount(); ++r) {
    if (table.GetCellText(r, kColumnCode) == code) rows.push_back(r);
  }
  return rows;
}

// For each kind, a first run keeps every text, then a second run over the same stocks has one page
// fail. With fill on, the failed rows must show the first run's text and its day; with fill off
// they stay empty.
TEST(RunHistory, FailedPageGetsTheLastTextMarkedWithItsDay) {
  struct Case {
    int kind;
    int rowsPerStock;
  };
  for (const Case c : {Case{1, 2}, Case{2, 1}, Case{3, 1}}) {
    for (const bool fill : {true, false}) {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + (fill ? " with fill" : " without fill"));
      test::TestFolder folder;
      const std::string path = folder.File("history.db");
      std::string code;
      std::vector<std::string> before;
      {
        // This block ends before the second run starts, so the first run's store and service are
        // gone and only the database file carries the texts over.
        HistoryRun first(path, {.stockCount = 20, .day = 1});
        ASSERT_EQ(first.Run(c.kind).result, RunResult::Completed);
        // Any stock would do; both runs use the same stock count and day, so the code is in the
        // second run's list too.
        code = first.service.universe().stock(7).code;
        for (int row : RowsOf(first.table, code)) before.push_back(first.table.GetCellText(row, kColumnText));
      }
      // Checked before going on, since before[0] is read further down.
      ASSERT_EQ(before.size(), static_cast<size_t>(c.rowsPerStock));
      HistoryRun second(path, {.stockCount = 20, .day = 1, .failingPageCodes = {code}}, fill);
      const RunOutcome& outcome = second.Run(c.kind);
      // A single failed page does not fail the run; it is only told in the message.
      ASSERT_EQ(outcome.result, RunResult::Completed) << outcome.message;
      EXPECT_EQ(outcome.message.ends_with(fill ? "（其中1只股票的页面获取失败，已沿用上次采集的数据）"
                                               : "（其中1只股票的页面获取失败）"),
                true)
          << outcome.message;
      const std::vector<int> rows = RowsOf(second.table, code);
      ASSERT_EQ(rows.size(), before.size());
      for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(second.table.GetCellText(rows[k], kColumnText), fill ? before[k] : "");
        // The mark is the day the kept text was last seen. The first run was made just now, so
        // that day is today, although the sample service plays its own day 1.
        EXPECT_EQ(second.table.GetCellText(rows[k], kColumnBlank), fill ? TodayText() : "");
      }
      // The export writes the filled text, and no mark.
      second.display.folder = folder.path();
      // Exporting the second table shows what the filled row becomes in the file.
      const ExportOutcome exported = ExportResults(second.table, second.display);
      ASSERT_EQ(exported.result, ExportResult::Written) << exported.message;
      // The file is written in GBK and the texts here are UTF-8, so it is converted before the
      // search.
      const std::string file = FromGbk(test::ReadFileBytes(exported.path));
      // A line is the code, the text and 0.000 between bars, and for kind 1 the data number comes
      // after the code: the first of a stock's two rows is number 2. Without fill the text must
      // not be found at all.
      EXPECT_EQ(file.find(code + "|" + (c.kind == 1 ? "2|" : "") + before[0] + "|0.000\r\n") != std::string::npos,
                fill);
      EXPECT_EQ(file.find(TodayText()), std::string::npos);
      // The failed page recorded nothing: the kept text is still the first run's.
      auto store = OpenStore(path);
      EXPECT_EQ(Count(*store, "SELECT count(*) FROM runs"), 2);
      // One entry for each row of the stock, as after the first run: two for kind 1, one for the
      // others. Had the failed page been recorded as an empty text, the run without fill would
      // have added a changed value here.
      EXPECT_EQ(store->StockHistory(code).size(), before.size());
    }
  }
}

// A run's record counts its failed pages and, of those, the refused ones:
// two stocks answer 403 (refused), one 503 (failed), the rest answer.
TEST(RunHistory, RunRecordCountsFailedAndRefusedPages) {
  test::TestFolder folder;
  const std::string path = folder.File("history.db");
  // The failing codes have to be in the options before the service exists, so they are picked from
  // a universe made here with the same stock count.
  const SampleUniverse universe(30, 1);
  const std::string refused1 = universe.stock(3).code, refused2 = universe.stock(11).code,
                    failed = universe.stock(7).code;
  {
    // Each run has its own block, so its store is closed before the next one opens the file.
    HistoryRun run(path, {.stockCount = 30, .failingPageCodes = {refused1, refused2},
                          .pageFailure = PageFailure::ServerError, .failingPageStatus = 403});
    ASSERT_EQ(run.Run(2).result, RunResult::Completed);
  }
  {
    HistoryRun run(path, {.stockCount = 30, .failingPageCodes = {failed},
                          .pageFailure = PageFailure::ServerError, .failingPageStatus = 503});
    ASSERT_EQ(run.Run(2).result, RunResult::Completed);
  }
  auto store = OpenStore(path);
  // Refused pages are counted among the failed ones and not beside them: of 30 stocks, 2 failed,
  // both refused, and 28 answered.
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM runs WHERE failed = 2 AND refused = 2 AND answered = 28"), 1);
  // A 503 is a failure but no refusal, so failed is 1, refused stays 0 and 29 answered.
  EXPECT_EQ(Count(*store, "SELECT count(*) FROM runs WHERE failed = 1 AND refused = 0 AND answered = 29"), 1);
}

// First a real run proves that costs are recorded like other texts; then the closing step is
// called directly with a failed row, to show that a cost is left empty although there is one to
// fill in.
TEST(RunHistory, MainForceCostIsNeverFilled) {
  test::TestFolder folder;
  const std::string path = folder.File("history.db");
  HistoryRun run(path, {.stockCount = 5, .day = 1});
  ASSERT_EQ(run.Run(kKindMainForceCost).result, RunResult::Completed);
  const std::string code = run.table.GetCellText(2, kColumnCode);
  const std::string cost = run.table.GetCellText(2, kColumnText);
  ASSERT_FALSE(cost.empty());
  // The cost is in the store, so the empty cell checked at the end cannot come from a lack of
  // data.
  ASSERT_EQ(run.history.Store()->LastTexts(TextField::Cost, {code})[code].value, cost);

  // The same closing step, with that row counted as failed: kind 4 keeps it
  // empty, where kind 2 with a kept main business fills it.
  struct Case {
    int kind;
    TextField field;
    bool filled;
  };
  for (const Case c : {Case{kKindMainForceCost, TextField::Cost, false}, Case{kKindMainBusiness, TextField::MainBusiness, true}}) {
    SCOPED_TRACE(c.kind);
    // Both kinds get a kept text for this code under their own field, so only the kind can make
    // the difference.
    run.history.Store()->Record(TextRun("2027-01-03", {{code, c.field, "上次的文字"}}));
    ResultTable table;
    // The failed row as a run leaves it: the code is there and the text is empty.
    table.AppendRow(MakeResultRow("0", code, "空值", ""));
    test::RecordingDisplay display;
    JobContext context;
    context.table = &table;
    context.display = &display;
    // Failed rows are table row numbers, counted from 1, while the failed page stocks below are
    // codes; both describe the same one row.
    context.failedRows = {1};
    context.failedPageStocks = {code};
    context.startedAt = NowText();
    const HistoryNote note = run.history.AfterRun(context, c.kind, true);
    // Rules out that nothing was filled merely because the history could not be used.
    EXPECT_TRUE(note.unavailable.empty()) << note.unavailable;
    // The count is what the run's message is built on, so it has to agree with the cell: 0 for the
    // cost, 1 for the main business.
    EXPECT_EQ(note.filledStocks, c.filled ? 1 : 0);
    EXPECT_EQ(table.GetCellText(1, kColumnText), c.filled ? "上次的文字" : "");
  }
}

// A run of more rows than are read at a time keeps each answered row's own
// text and none of the failed rows, on either side of a batch's edge.
TEST(RunHistory, LongRunKeepsEveryAnsweredRowAndNoFailedOne) {
  test::TestFolder folder;
  RunHistory history({.path = folder.File("history.db")});
  // 2500 rows span more than two batches of 1024, with a short one at the end.
  constexpr int kRows = 2500;
  // Code and text both carry the row number, so a text kept under a neighbour's code shows up as a
  // wrong value.
  const auto code = [](int row) { return "C" + std::to_string(100000 + row); };
  const auto text = [](int row) { return "成本" + std::to_string(row); };
  ResultTable table;
  for (int row = 1; row <= kRows; ++row) table.AppendRow(MakeResultRow("0", code(row), "1", text(row)));
  // The first and last rows, and the rows on both sides of the edges after 1024 and 2048, where an
  // index that is off by one would keep a failed row or drop an answered one.
  const std::vector<int> failed = {1, 1024, 1025, 2048, 2049, kRows};
  test::RecordingDisplay display;
  JobContext context;
  context.table = &table;
  context.display = &display;
  context.failedRows = failed;
  context.startedAt = NowText();
  const HistoryNote note = history.AfterRun(context, kKindMainForceCost, true);
  // A run number of 0 means that nothing was recorded, and the note then says why.
  ASSERT_NE(note.run, 0) << note.unavailable;
  HistoryStore& store = *history.Store();
  // 2500 rows less the 6 failed ones leave 2494 texts, the same number the run's record gives as
  // answered.
  EXPECT_EQ(Count(store, "SELECT count(*) FROM texts"), kRows - int(failed.size()));
  EXPECT_EQ(Count(store, "SELECT count(*) FROM runs WHERE answered = 2494 AND failed = 6"), 1);
  std::vector<std::string> codes;
  for (int row = 1; row <= kRows; ++row) codes.push_back(code(row));
  // All 2500 codes are asked for in one call, so the lookup is tried with a long list as well.
  const std::map<std::string, LastText> kept = store.LastTexts(TextField::Cost, codes);
  for (int row = 1; row <= kRows; ++row) {
    const bool wasFailed = std::find(failed.begin(), failed.end(), row) != failed.end();
    const auto found = kept.find(code(row));
    // Checks both directions at once: a failed row must be absent and an answered one present. As
    // an ASSERT it also guards the next lines, which read through the iterator.
    ASSERT_EQ(found == kept.end(), wasFailed) << row;
    if (!wasFailed) {
      ASSERT_EQ(found->second.value, text(row)) << row;
    }
  }
}

// The concepts of each code in a sample universe.
std::map<std::string, std::vector<std::string>> ConceptsByCode(const SampleUniverse& universe) {
  std::map<std::string, std::vector<std::string>> concepts;
  // Keyed by code and not by index, because stocks come and go between two days and the same index
  // may then be another stock.
  for (size_t i = 0; i < universe.size(); ++i) concepts[universe.stock(i).code] = universe.Concepts(i);
  return concepts;
}

// Over both services, whose stock lists both give the names.
TEST(RunHistory, ReportOverTwoSampleDaysGivesExactlyTheChangedConcepts) {
  for (const Services services : {Services::Classic, Services::Current}) {
    SCOPED_TRACE(services == Services::Classic ? "classic" : "current");
    test::TestFolder folder;
    const std::string path = folder.File("history.db");
    constexpr int kStocks = 300;
    // Day 1 is recorded first and day 2 after it, each by its own run on the same file, so the
    // last run has exactly one earlier run to be compared with.
    for (int day : {1, 2}) {
      HistoryRun run(path, {.stockCount = kStocks, .day = day}, true, services);
      const RunOutcome& outcome = run.Run(kKindConceptTheme);
      ASSERT_EQ(outcome.result, RunResult::Completed) << day << " " << outcome.message;
    }
    // What the two days differ by, worked out from the universes themselves.
    const SampleUniverse day1(kStocks, 1, 1), day2(kStocks, 1, 2);
    const auto before = ConceptsByCode(day1), after = ConceptsByCode(day2);
    std::set<std::string> expected;  // "code kind concept"
    for (const auto& [code, now] : after) {
      const auto then = before.find(code);
      if (then == before.end()) {
        // A new stock counts as one change, and its concepts are not listed as added. The key ends
        // in a space because such a change has no text.
        expected.insert(code + " 新股 ");
        continue;
      }
      // First the concepts that only the later day has, then below those that only the earlier day
      // has: A,B becoming A,C gives C as added and B as removed.
      for (const std::string& name : now) {
        if (std::find(then->second.begin(), then->second.end(), name) == then->second.end())
          expected.insert(code + " 新增概念 " + name);
      }
      for (const std::string& name : then->second) {
        if (std::find(now.begin(), now.end(), name) == now.end()) expected.insert(code + " 移除概念 " + name);
      }
    }
    for (const auto& [code, concepts] : before) {
      // Stocks only on the earlier day are missed by the loop above, which goes through the later
      // day's codes.
      if (!after.contains(code)) expected.insert(code + " 退出列表 ");
    }
    ASSERT_GE(expected.size(), 4u);  // the sample day changes something of each kind

    const auto store = OpenStore(path);
    std::set<std::string> reported;
    // Without a filter only the last run's changes come back, which here means day 2 against day
    // 1.
    for (const StockChange& change : store->Changes({})) {
      reported.insert(change.code + " " + ChangeKindName(change.kind) + " " + change.text);
      // A delisted stock is only in the first day's universe; every other change is about a stock
      // that the second day still has.
      const long i = change.kind == ChangeKind::Delisted ? day1.Find(change.code) : day2.Find(change.code);
      // Must hold before the index is cast to size_t below, where a negative one would become a
      // huge number.
      ASSERT_GE(i, 0) << change.code;
      EXPECT_EQ(change.name, (change.kind == ChangeKind::Delisted ? day1 : day2).stock(size_t(i)).name);
    }
    // Compared as sets, so the order of the report does not matter here.
    EXPECT_EQ(reported, expected);
  }
}

TEST(RunHistory, DamagedFileLetsTheRunCompleteWithoutHistory) {
  test::TestFolder folder;
  const std::string path = folder.File("history.db");
  test::WriteFileBytes(path, "this is no database, only some text that was written here by accident");
  // One page fails too, to show what the message says when there is no history to fill from.
  HistoryRun run(path, {.stockCount = 10, .day = 1, .failingPageCodes = {SampleUniverse(10, 1).stock(3).code}});
  const RunOutcome& outcome = run.Run(kKindMainBusiness);
  EXPECT_EQ(outcome.result, RunResult::Completed);
  // The notice about the history comes first and names the file's new place; its suffix is not
  // fixed, so only the start is compared.
  EXPECT_TRUE(outcome.message.starts_with("历史记录不可用：数据库文件已损坏，已另存为" + path + ".damaged-"))
      << outcome.message;
  // The job's own message follows on a new line. It does not claim that earlier data was used for
  // the failed page.
  EXPECT_NE(outcome.message.find("，本次采集不使用历史数据\n主营业务数据更新完毕！（其中1只股票的页面获取失败）"),
            std::string::npos)
      << outcome.message;
  // The stock whose page failed keeps its row, so all 10 are there.
  EXPECT_EQ(run.table.RowCount(), 10);
  // Said once: the next run starts a new history and records.
  const RunOutcome& next = run.Run(kKindMainBusiness);
  // The page fails again and still has no kept text, since the run before recorded nothing, so the
  // message stays without a word about filling.
  EXPECT_EQ(next.message, "主营业务数据更新完毕！（其中1只股票的页面获取失败）");
  // Only the second run is in the new file.
  EXPECT_EQ(Count(*OpenStore(path), "SELECT count(*) FROM runs"), 1);
}

TEST(ChangeReport, RecentChangeTextNetsConceptsAndKeepsTheDay) {
  // The day defaults to 2027-01-03, so a case names it only where it differs.
  auto change = [](ChangeKind kind, const std::string& name, const std::string& day = "2027-01-03") {
    return StockChange{.day = day, .code = "600000", .kind = kind, .text = name};
  };
  struct Case {
    const char* name;
    std::vector<StockChange> changes;
    std::string text;
  };
  // The last case adds a name of 40 and one of 41 letters, with a limit of 64 bytes counted in
  // GBK. The date takes 7, the ellipsis 2, the heading 5, and the first name with its comma 41,
  // which leaves 9 letters of the second name.
  const std::string longName(40, 'x');
  const Case cases[] = {
      {"added and removed",
       {change(ChangeKind::ConceptAdded, "人形机器人"), change(ChangeKind::ConceptAdded, "固态电池"),
        change(ChangeKind::ConceptRemoved, "元宇宙")},
       "新增:人形机器人,固态电池;移除:元宇宙(01-03)"},
      {"added then removed again",
       {change(ChangeKind::ConceptAdded, "元宇宙", "2027-01-02"), change(ChangeKind::ConceptRemoved, "元宇宙"),
        change(ChangeKind::BusinessChanged, "")},
       "主营变化(01-03)"},
      {"new stock", {change(ChangeKind::NewStock, "", "2027-01-04")}, "新股(01-04)"},
      {"cut to what TDX shows",
       {change(ChangeKind::ConceptAdded, longName), change(ChangeKind::ConceptAdded, longName + "y")},
       "新增:" + longName + "," + std::string(64 - 7 - 2 - 5 - 41, 'x') + "…(01-03)"},
  };
  // A concept added and later removed cancels out, which is why the second case shows only the
  // changed business.
  for (const Case& c : cases) EXPECT_EQ(RecentChangeText(c.changes), c.text) << c.name;
  // A delisted stock gets no text at all.
  EXPECT_EQ(RecentChangeText({change(ChangeKind::Delisted, "")}), "");
}

TEST(ChangeReport, CsvQuotesWhatNeedsIt) {
  // The new text has a comma and the old one has quotes, the two reasons for quoting tried here;
  // the other fields must stay bare.
  const std::string csv = ChangeCsv({{.day = "2027-01-04", .code = "000001", .name = "平安银行",
                                      .kind = ChangeKind::BusinessChanged, .text = "存款,贷款", .oldText = "说\"明\""}});
  // The file opens with the UTF-8 byte order mark and ends its lines with CR LF. Quotes inside a
  // quoted field are doubled, so the closing one of the old text stands beside the field's own and
  // makes three in a row.
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF日期,代码,名称,变化,内容,原内容\r\n"
            "2027-01-04,000001,平安银行,主营业务变化,\"存款,贷款\",\"说\"\"明\"\"\"\r\n");
}

}  // namespace
}  // namespace vb
