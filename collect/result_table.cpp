#include "collect/result_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vb {

namespace {

// Bytes of one block of row texts: over a thousand rows of the longest kind.
constexpr size_t kBlockBytes = 256 * 1024;

ResultRowView ViewOf(const ResultRow& row) {
  ResultRowView view;
  for (size_t c = 0; c < row.size(); ++c) view[c] = row[c];
  return view;
}

}  // namespace

ResultRow MakeResultRow(std::string market, std::string code, std::string dataNumber, std::string text) {
  return {std::string(), std::move(market), std::move(code), std::move(dataNumber), std::move(text), std::string(kValueCell)};
}

std::string_view ResultTable::StoredRow::Cell(int column) const {
  const uint32_t begin = column > 1 ? ends[size_t(column - 2)] : 0;
  return {texts + begin, ends[size_t(column - 1)] - begin};
}

ResultTable::StoredRow ResultTable::Store(const ResultRowView& row) {
  size_t size = 0;
  for (const std::string_view cell : row) size += cell.size();
  if (size > blockFree_) {
    // A row longer than a block gets a block of its own size.
    const size_t bytes = std::max(size, kBlockBytes);
    blocks_.push_back(std::make_unique<char[]>(bytes));
    blockNext_ = blocks_.back().get();
    blockFree_ = bytes;
  }
  StoredRow stored{.texts = blockNext_};
  uint32_t end = 0;
  for (size_t c = 0; c < row.size(); ++c) {
    if (!row[c].empty()) std::memcpy(blockNext_ + end, row[c].data(), row[c].size());
    end += uint32_t(row[c].size());
    stored.ends[c] = end;
  }
  blockNext_ += size;
  blockFree_ -= size;
  return stored;
}

ResultRow ResultTable::RowOf(const StoredRow& stored) {
  ResultRow row;
  for (int c = 1; c <= kColumnCount; ++c) row[size_t(c - 1)] = stored.Cell(c);
  return row;
}

void ResultTable::Clear() {
  {
    std::lock_guard lock(mutex_);
    rows_.clear();
    rows_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockNext_ = nullptr;
    blockFree_ = 0;
    changedRows_.clear();
    ++clears_;
  }
  Changed();
}

int ResultTable::AppendRow(const ResultRow& row) { return AppendRow(ViewOf(row)); }

int ResultTable::AppendRow(const ResultRowView& row) {
  int count = 0;
  {
    std::lock_guard lock(mutex_);
    rows_.push_back(Store(row));
    count = int(rows_.size());
  }
  Changed();
  return count;
}

void ResultTable::SetCellText(int row, int column, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return;
    StoredRow& stored = rows_[size_t(row - 1)];
    ResultRowView cells;
    for (int c = 1; c <= kColumnCount; ++c) cells[size_t(c - 1)] = stored.Cell(c);
    cells[size_t(column - 1)] = text;
    // The texts are read from where they lie before they are stored anew;
    // a new block leaves the old ones in place.
    stored = Store(cells);
    changedRows_.push_back(row);
  }
  Changed();
}

int ResultTable::RowCount() const {
  std::lock_guard lock(mutex_);
  return int(rows_.size());
}

std::string ResultTable::GetCellText(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return {};
  return std::string(rows_[size_t(row - 1)].Cell(column));
}

void ResultTable::CellTextOf(unsigned clears, int row, int column, std::string& text) const {
  text.clear();
  std::lock_guard lock(mutex_);
  if (clears != clears_ || row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return;
  text = rows_[size_t(row - 1)].Cell(column);
}

std::vector<ResultRow> ResultTable::Rows() const {
  std::lock_guard lock(mutex_);
  std::vector<ResultRow> rows;
  rows.reserve(rows_.size());
  for (const StoredRow& stored : rows_) rows.push_back(RowOf(stored));
  return rows;
}

std::vector<ResultRow> ResultTable::RowsFrom(int first, int count) const {
  std::lock_guard lock(mutex_);
  const int size = int(rows_.size());
  if (first < 1 || first > size || count <= 0) return {};
  const int end = first - 1 + std::min(count, size - first + 1);
  std::vector<ResultRow> rows;
  rows.reserve(size_t(end - (first - 1)));
  for (int r = first - 1; r < end; ++r) rows.push_back(RowOf(rows_[size_t(r)]));
  return rows;
}

void ResultTable::CopyRows(int first, int count, RowBatch& batch) const {
  batch.texts.clear();
  batch.rows.clear();
  std::lock_guard lock(mutex_);
  const int size = int(rows_.size());
  if (first < 1 || first > size || count <= 0) return;
  const int end = first - 1 + std::min(count, size - first + 1);
  size_t bytes = 0;
  for (int r = first - 1; r < end; ++r) bytes += rows_[size_t(r)].ends.back();
  batch.texts.reserve(bytes);  // the views below point into it: it must not move
  batch.rows.reserve(size_t(end - (first - 1)));
  for (int r = first - 1; r < end; ++r) {
    const StoredRow& stored = rows_[size_t(r)];
    const char* at = batch.texts.data() + batch.texts.size();
    batch.texts.append(stored.texts, stored.ends.back());
    ResultRowView& row = batch.rows.emplace_back();
    uint32_t begin = 0;
    for (size_t c = 0; c < row.size(); ++c) {
      row[c] = std::string_view(at + begin, stored.ends[c] - begin);
      begin = stored.ends[c];
    }
  }
}

TableNews ResultTable::ReadNew(TableCursor& cursor) const {
  TableNews news;
  std::lock_guard lock(mutex_);
  news.cleared = cursor.clears != clears_;
  if (news.cleared) cursor = {.clears = clears_};
  for (size_t i = cursor.changes; i < changedRows_.size(); ++i) {
    const int row = changedRows_[i];
    if (row > cursor.rows) continue;  // the reader takes it as a new row
    if (std::find(news.changed.begin(), news.changed.end(), row) == news.changed.end()) news.changed.push_back(row);
  }
  cursor.changes = changedRows_.size();
  news.added = int(rows_.size()) - cursor.rows;
  cursor.rows = int(rows_.size());
  return news;
}

void ResultTable::SetChangedCallback(std::function<void()> changed) { changed_ = std::move(changed); }

void ResultTable::Changed() {
  if (changed_) changed_();
}

}  // namespace vb
