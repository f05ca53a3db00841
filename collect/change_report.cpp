/*
 * Turns a list of stock changes into a padded console table, a CSV text and the per-stock lines of
 * the recent-changes column. The column path groups the changes by code, condenses each group into
 * one short text and puts the market flag and code before it. Both writers build their whole text
 * in memory before handing it to ReplaceFileWhole, and only the column is converted to GBK first.
 * Nothing is kept between calls, but input order matters: concepts are named in the order they
 * first appear.
 */
#include "collect/change_report.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/file_io.h"
#include "base/text.h"
#include "collect/progress.h"

namespace vb {
namespace {

// Columns a text takes on a console: two for a character beyond ASCII.
size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (const unsigned char c : utf8) {
    if (c < 0x80) {
      ++width;
    } else if (c >= 0xC0) {
      // Counts the lead byte alone; continuation bytes (0x80 to 0xBF) add nothing, so the
      // three-byte 日 is 2 wide.
      width += 2;
    }
  }
  return width;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // Doubles an inner quote, so a"b comes out as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The first `bytes` GBK bytes of a text, cut at a whole character.
std::string CutToGbkBytes(const std::string& utf8, size_t bytes) {
  std::string cut;
  size_t used = 0;
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 1;
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    const size_t gbk = length == 1 ? 1 : 2;
    // Stops before the character that would pass the limit: with 55 bytes, 27 two-byte characters
    // use 54 and the 28th is left out.
    if (used + gbk > bytes) break;
    cut.append(utf8, at, length);
    used += gbk;
    at += length;
  }
  return cut;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ',';
    text += name;
  }
  return text;
}

}  // namespace

ChangeLine ChangeLineOf(const StockChange& change) {
  std::string content = change.text;
  if (change.kind == ChangeKind::BusinessChanged) content = "原：" + change.oldText + " 新：" + change.text;
  return {change.day, change.code, change.name, ChangeKindName(change.kind), std::move(content)};
}

std::string ChangeTableText(const std::vector<StockChange>& changes) {
  std::vector<ChangeLine> lines{{kChangeColumns[0], kChangeColumns[1], kChangeColumns[2], kChangeColumns[3],
                                 kChangeColumns[4]}};
  for (const StockChange& change : changes) lines.push_back(ChangeLineOf(change));
  std::array<size_t, kChangeColumns.size()> widths{};
  for (const ChangeLine& line : lines) {
    // The last column is neither measured nor padded, since nothing stands to its right.
    for (size_t c = 0; c + 1 < line.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));
  }
  std::string text;
  for (const ChangeLine& line : lines) {
    for (size_t c = 0; c + 1 < line.size(); ++c) {
      text += line[c];
      // widths[c] is the maximum over these same lines, so the unsigned subtraction cannot wrap;
      // the 2 is the gap between columns.
      text.append(widths[c] - DisplayWidth(line[c]) + 2, ' ');
    }
    text += line.back() + "\n";
  }
  return text;
}

std::string ChangeCsv(const std::vector<StockChange>& changes) {
  std::string csv = "\xEF\xBB\xBF日期,代码,名称,变化,内容,原内容\r\n";
  for (const StockChange& change : changes) {
    csv += CsvField(change.day) + ',' + CsvField(change.code) + ',' + CsvField(change.name) + ',' +
           CsvField(ChangeKindName(change.kind)) + ',' + CsvField(change.text) + ',' + CsvField(change.oldText) +
           "\r\n";
  }
  return csv;
}

std::string RecentChangeText(const std::vector<StockChange>& changes) {
  // The last word on each concept wins: added, removed, or back as it was.
  std::vector<std::string> order;
  std::map<std::string, int> net;  // concept -> +1 added, -1 removed, 0 as before
  bool business = false, listed = false;
  std::string lastDay;
  for (const StockChange& change : changes) {
    lastDay = std::max(lastDay, change.day);
    switch (change.kind) {
      case ChangeKind::ConceptAdded:
      case ChangeKind::ConceptRemoved: {
        // Must be asked before the net[...] below, which creates the entry; this way a concept
        // enters the order once.
        if (!net.contains(change.text)) order.push_back(change.text);
        net[change.text] += change.kind == ChangeKind::ConceptAdded ? 1 : -1;
        break;
      }
      case ChangeKind::BusinessChanged: business = true; break;
      case ChangeKind::NewStock: listed = true; break;
      case ChangeKind::Delisted: break;
    }
  }
  std::vector<std::string> added, removed;
  for (const std::string& name : order) {
    if (net[name] > 0) added.push_back(name);
    if (net[name] < 0) removed.push_back(name);
  }
  std::vector<std::string> parts;
  if (listed) parts.push_back("新股");
  if (!added.empty()) parts.push_back("新增:" + JoinNames(added));
  if (!removed.empty()) parts.push_back("移除:" + JoinNames(removed));
  if (business) parts.push_back("主营变化");
  // A delisting alone, or concept changes that cancel out, leave no parts; RecentChangeLines skips
  // a stock whose text is empty.
  if (parts.empty()) return {};
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ";") + part;
  std::string day;  // "(01-04)"
  // Keeps month and day of a ten-character day: "2024-01-04" gives "(01-04)", and a shorter one
  // gives no suffix.
  if (lastDay.size() >= 10) day.append("(").append(lastDay, 5, 5).append(")");
  // The display width serves as the GBK byte count here. Room is set aside for the day and the
  // two-byte ellipsis: with a 7-byte day the text keeps 64 - 7 - 2 = 55 bytes.
  if (DisplayWidth(text + day) > kTdxTextBytes) text = CutToGbkBytes(text, kTdxTextBytes - day.size() - 2) + "…";
  return text + day;
}

std::string RecentChangeLines(const std::vector<StockChange>& changes, int dataNumber) {
  // The map puts the lines in code order, while each vector keeps its changes in the order they
  // came.
  std::map<std::string, std::vector<StockChange>> byCode;
  for (const StockChange& change : changes) {
    if (change.kind != ChangeKind::Delisted) byCode[change.code].push_back(change);
  }
  std::string lines;
  for (const auto& [code, own] : byCode) {
    const std::string text = RecentChangeText(own);
    if (text.empty()) continue;
    lines += std::string(CodeMarketFlag(code)) + "|" + code + "|";
    if (dataNumber >= 2) lines += std::to_string(dataNumber) + "|";
    lines += text + "|0.000\r\n";
  }
  return lines;
}

std::string WriteRecentChanges(HistoryStore& store, const std::string& folder, int runs, int dataNumber,
                               int* lines) {
  const std::string text = RecentChangeLines(store.Changes({.runs = runs}), dataNumber);
  if (lines) *lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  std::string path = folder;
  // An empty folder gets no separator, which leaves the bare file name, relative to the current
  // directory.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += kRecentChangesFile;
  return ReplaceFileWhole(path, ToGbk(text)) ? path : std::string();
}

bool WriteChangeCsv(const std::string& path, const std::vector<StockChange>& changes) {
  return ReplaceFileWhole(path, ChangeCsv(changes));
}

}  // namespace vb
