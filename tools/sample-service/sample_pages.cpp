#include "tools/sample-service/sample_pages.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/slim_sync.h"
#include "base/text.h"
#include "tools/sample-service/sample_words.h"

namespace vb::sample {
namespace {

// Per-stock seed purposes of this file (the universe uses small numbers).
enum Purpose : uint32_t { kQuote = 101, kCompanyFiller, kConceptFiller, kDataCentreExtra };

// Appends value / 100 with two decimals ("-12.05"); no locale, no printf.
void AppendFixed2(std::string& out, long long hundredths) {
  // The sign is written apart from the digits because integer division drops it for small amounts:
  // -5 / 100 is 0, yet the text must be "-0.05". From here on the value is not negative, so the
  // remainder below is 0 to 99.
  if (hundredths < 0) {
    out += '-';
    hundredths = -hundredths;
  }
  // A long long has at most 19 digits, so to_chars cannot run out of room and its error code needs
  // no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, hundredths / 100).ptr;
  out.append(digits, end);
  // The two decimals are written digit by digit to keep a leading zero: 1205 gives "12", then 5 /
  // 10 = 0 and 5 % 10 = 5, so "12.05".
  const int cents = static_cast<int>(hundredths % 100);
  out += '.';
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
}

// Builds a GBK page. Literal pieces are converted once per thread and kept,
// so a page costs about one conversion of its variable texts.
class GbkWriter {
 public:
  // The reserve is only a hint to avoid regrowth. The pages pass 64 KB, a little more than a
  // finished page should need.
  explicit GbkWriter(size_t reserve) { out_.reserve(reserve); }

  // A string literal (its address is the cache key: never pass a temporary).
  GbkWriter& L(const char* literal) {
    // ASCII is the same in GBK: most pieces go straight in.
    const char* end = literal;
    while (*end != '\0' && static_cast<unsigned char>(*end) < 0x80) ++end;
    if (*end == '\0') {
      out_.append(literal, end);
      return *this;
    }
    // One cache for all threads (a thread_local one would have to be torn
    // down at each connection thread's exit, which the MinGW thread runtime
    // does not do safely). Entries are never removed, so a reference to one
    // stays valid after the lock is released.
    static SlimLock mutex;
    static std::unordered_map<const char*, std::string> cache;
    const std::string* gbk;
    {
      std::lock_guard lock(mutex);
      auto [it, fresh] = cache.try_emplace(literal);
      if (fresh) it->second = ToGbk(literal);
      gbk = &it->second;
    }
    out_ += *gbk;
    return *this;
  }
  // Any UTF-8 text.
  GbkWriter& T(std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    out_ += ascii ? std::string(utf8) : ToGbk(utf8);
    return *this;
  }
  GbkWriter& N(long long value) {
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return *this;
  }
  // A fixed-point number: value / 100 with two decimals.
  GbkWriter& F2(long long hundredths) {
    AppendFixed2(out_, hundredths);
    return *this;
  }
  size_t size() const { return out_.size(); }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// The same format for answers put together as plain strings instead of through a GbkWriter: 1050
// gives "10.50".
std::string Fixed2(long long hundredths) {
  std::string text;
  AppendFixed2(text, hundredths);
  return text;
}

// Target size of a page in bytes, between 32,000 and 58,000, so that the
// finished page (the last block and the footer add at most a few KB) stays
// within 30 and 60 KB.
size_t TargetSize(const std::string& code, uint32_t seed, uint32_t purpose) {
  // The remainder is 0 to 25,999, so the result is 32,000 to 57,999. It depends only on the three
  // arguments, so a stock's page keeps its target from one request to the next.
  return 32000 + StockSeed(seed, code, purpose) % 26000;
}

// The day stops at 28 so that the date exists in every month, February included. The text takes 10
// characters and a terminator, which fits the buffer.
std::string ListingDate(Random& random) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", random.Between(1991, 2025), random.Between(1, 12),
                random.Between(1, 28));
  return text;
}

// Joins a surname and a given name picked separately, with the surname first and no space between
// them.
std::string PersonName(Random& random) { return random.Pick(PersonSurnames()) + random.Pick(PersonGivenNames()); }

// Writes everything up to the opening body tag. title and keywords go to L, so they must be string
// literals, not text built at run time; the stock's own fields go through T. The script defines
// switchTab, which the footer's click handlers call.
void PageHead(GbkWriter& w, const SampleStock& stock, const char* title, const char* keywords) {
  w.L("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n<title>")
      .T(stock.name).L("(").T(stock.code).L(") ").L(title).L("</title>\n<meta name=\"keywords\" content=\"")
      .T(stock.name).L(",").T(stock.code).L(",").L(keywords).L("\" />\n")
      .L("<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/basicinfo.css\" />\n"
         "<style type=\"text/css\">\n"
         "body{margin:0;font:12px/1.5 \"SimSun\",Arial,sans-serif;color:#333;background:#fff}\n"
         ".header{height:64px;border-bottom:2px solid #c00}.logo{float:left;width:180px}\n"
         ".nav ul{margin:0;padding:0;list-style:none}.nav li{float:left;padding:0 10px}\n"
         ".m_box{margin:10px 0;border:1px solid #dde4ec}.m_table{width:100%;border-collapse:collapse}\n"
         ".m_table td,.m_table th{padding:4px 8px;border-bottom:1px dotted #ccc}\n"
         ".hltip{color:#666}.tip{color:#0a50a1}.gray{color:#999}.red{color:#e00}.green{color:#080}\n"
         "</style>\n<script type=\"text/javascript\">\nvar stockcode = \"")
      .T(stock.code).L("\";\nvar marketid = \"").T(stock.market)
      .L("\";\nfunction switchTab(id){var el=document.getElementById(id);if(el){el.style.display="
         "el.style.display==='none'?'block':'none';}}\n</script>\n</head>\n<body>\n");
}

// Takes three numbers from the page's own random stream, so adding or removing a draw here changes
// the values that follow on the page. Every span here carries an attribute: CompanyPage numbers
// its plain spans across this block, and a bare one would shift that numbering.
void PageNav(GbkWriter& w, const SampleStock& stock, Random& random) {
  static const char* const kNav[] = {"最新动态", "公司资料", "股东研究", "经营分析", "股本结构", "资本运作",
                                     "盈利预测", "新闻公告", "概念题材", "主力持仓", "财务概况", "分红融资"};
  w.L("<div class=\"nav\">\n<ul>\n");
  for (const char* item : kNav) {
    w.L("<li><a href=\"/").T(stock.code).L("/\" class=\"navlink\"><span class=\"navtext\">").L(item)
        .L("</span></a></li>\n");
  }
  w.L("</ul>\n</div>\n<div class=\"crumb\"><span class=\"hl\">").L("首页").L("</span> &gt; <span class=\"hl\">")
      .T(stock.name).L("</span> <span style=\"color:#999\">").L("更新时间：").N(random.Between(2025, 2026)).L("-")
      .N(random.Between(10, 12)).L("-").N(random.Between(10, 28)).L("</span></div>\n");
}

// One year of financial figures, about 700 bytes.
void FinanceRow(GbkWriter& w, int year, int quarter, Random& random) {
  static const char* const kQuarter[] = {"一季报", "中报", "三季报", "年报"};
  // Amounts are in hundredths, here of 万: 50000 is shown as "500.00万".
  const long long revenue = random.Between(50000, 90000000);
  // quarter is an index from 0 to 3 and also selects from kQuarter, so any other value would read
  // outside that array. For example, 2 gives "09-30" and "三季报".
  w.L("<tr class=\"").L(quarter % 2 ? "odd" : "even").L("\"><th class=\"date\">").N(year).L("-")
      .L(quarter == 0 ? "03-31" : quarter == 1 ? "06-30" : quarter == 2 ? "09-30" : "12-31").L("<br />")
      .L(kQuarter[quarter]).L("</th>");
  // The order must match the columns of FinanceTableHead after the report date. Profit is derived
  // from the revenue in the same row, a third to a thirtieth of it: 900000 with a draw of 9 gives
  // 100000, shown as "1000.00万". An initializer list in braces is evaluated left to right, so the
  // draws happen in the order written.
  const long long figures[] = {random.Between(-150, 450),  revenue,           revenue / random.Between(3, 30),
                               random.Between(-3000, 6000), random.Between(50, 4000), random.Between(-200, 900),
                               random.Between(100, 9000),  random.Between(500, 8000), random.Between(-50, 300)};
  for (size_t k = 0; k < std::size(figures); ++k) {
    const long long v = figures[k];
    // The title holds the raw integer and the cell text the value divided by 100: -150 gives title
    // "-150", class "tdr green" and text "-1.50".
    w.L("<td class=\"").L(v < 0 ? "tdr green" : "tdr").L("\" title=\"").N(v).L("\">");
    // Positions 1 and 2 are revenue and net profit, 3 and 8 are profit growth and return on
    // equity. Moving a figure in the array means changing these indexes too.
    if (k == 1 || k == 2) {
      w.F2(v).L("万");
    } else if (k == 3 || k == 8) {
      w.F2(v).L("%");
    } else {
      w.F2(v);
    }
    w.L("</td>");
  }
  w.L("</tr>\n");
}

// Leaves the table body open: FinanceFiller adds the rows and the closing tags. The ten headings
// are the report date and the nine figures of FinanceRow.
void FinanceTableHead(GbkWriter& w) {
  w.L("<div class=\"m_box\" id=\"finance\">\n<h2 class=\"m_title\"><span class=\"bold\">主要财务指标</span>"
      "<span class=\"gray\" style=\"float:right\">单位：元</span></h2>\n<table class=\"m_table\">\n"
      "<thead><tr><th>报告期</th><th>基本每股收益</th><th>营业总收入</th><th>净利润</th><th>净利润同比</th>"
      "<th>每股净资产</th><th>每股经营现金流</th><th>销售毛利率</th><th>资产负债率</th><th>净资产收益率</th>"
      "</tr></thead>\n<tbody>\n");
}

// The script makes each m_title heading call switchTab with the id of its parent element, so a box
// with such a heading needs an id for the click to find it.
void PageFooter(GbkWriter& w) {
  w.L("<div class=\"footer\">\n<p class=\"gray\">数据仅供参考，不构成投资建议。据此操作，风险自担。</p>\n"
      "<p class=\"gray\">本页面数据由样例服务生成，内容纯属虚构。</p>\n</div>\n"
      "<script type=\"text/javascript\">\n(function(){var tabs=document.querySelectorAll('.m_title');"
      "for(var i=0;i<tabs.length;i++){tabs[i].onclick=function(){switchTab(this.parentNode.id);};}})();\n"
      "</script>\n</body>\n</html>\n");
}

// Fills the page with financial rows until it reaches its target size.
void FinanceFiller(GbkWriter& w, size_t target, Random& random) {
  FinanceTableHead(w);
  // Rows run backwards in time from the third quarter of 2026: 09-30, 06-30, 03-31, then 12-31 of
  // 2025.
  int year = 2026, quarter = 2;
  // The size is tested before each row, so the page passes the target by less than one row, plus
  // the closing tags and the footer. A page already at its target gets the headings and no rows.
  while (w.size() < target) {
    FinanceRow(w, year, quarter, random);
    if (--quarter < 0) quarter = 3, --year;
  }
  w.L("</tbody>\n</table>\n</div>\n");
}

// A page of the changed site that holds none of what the jobs look for:
// spans with attributes only, no label, no concept entry.
std::string EmptyLayoutPage(const SampleUniverse& universe, size_t i, uint32_t purpose) {
  const SampleStock& stock = universe.stock(i);
  // Uses the purpose number of the page it stands in for, so the company and the concept variant
  // of one stock are seeded differently.
  Random random(StockSeed(universe.seed(), stock.code, purpose));
  GbkWriter w(64 * 1024);
  PageHead(w, stock, "公司资料", "公司资料,概念题材");
  PageNav(w, stock, random);
  w.L("<div class=\"m_box\" id=\"app\">\n<div class=\"loading\" data-code=\"").T(stock.code)
      .L("\"><span class=\"tip\">").L("数据加载中……").L("</span></div>\n</div>\n");
  FinanceFiller(w, TargetSize(stock.code, universe.seed(), purpose), random);
  PageFooter(w);
  return w.Take();
}

// Today's concept table: one row per concept, its name alone in the gnName
// cell (white space round it, a line break in some), an explanation and a
// leading stock beside it.
void TableConcepts(GbkWriter& w, const SampleUniverse& universe, size_t i, Random& random) {
  const SampleStock& stock = universe.stock(i);
  const std::vector<std::string> concepts = universe.Concepts(i);
  w.L("<div class=\"m_box gnbox\" id=\"concept\">\n<h2 class=\"m_title\"><span class=\"bold\">常规概念</span></h2>\n"
      "<table class=\"gnContent\">\n<thead><tr><th>序号</th><th>概念名称</th><th>概念解析</th><th>龙头股</th></tr>"
      "</thead>\n<tbody>\n");
  for (size_t k = 0; k < concepts.size(); ++k) {
    const SampleStock& leader = universe.stock(random.Below(static_cast<uint32_t>(universe.size())));
    w.L("<tr class=\"gnItem\">\n<td>").N(static_cast<long long>(k + 1)).L("</td>\n<td class=\"gnName\" clid=\"")
        .N(885000 + random.Between(0, 9000)).L("\">").L(k % 2 ? "\n        " : " ").T(concepts[k])
        .L(k % 2 ? "\n      " : "  ").L("</td>\n<td class=\"gnStockList\">").L("公司").T(random.Pick(BusinessVerbs()))
        .L("业务与").T(concepts[k]).L("相关。</td>\n<td><a href=\"/").T(leader.code).L("/\">").T(leader.name)
        .L("</a></td>\n</tr>\n");
  }
  if (concepts.empty()) w.L("<tr><td colspan=\"4\">暂无数据</td></tr>\n");
  w.L("</tbody>\n</table>\n</div>\n");
}

}  // namespace

// Returns 28 comma-separated fields: market, code and name, 13 trading fields, then 12 that are
// filled for suspended stocks too. Nothing is quoted or escaped, so the position of a field is its
// only identity and a name must not contain a comma.
std::string QuoteRow(const SampleUniverse& universe, size_t i) {
  const SampleStock& stock = universe.stock(i);
  Random random(StockSeed(universe.seed(), stock.code, kQuote));
  // The cast drops anything below one hundredth: 12.345 becomes 1234. The value is a divisor
  // further down, so the price level must be at least 0.01.
  const long long prevClose = static_cast<long long>(PriceLevel(universe.seed(), stock.code) * 100);  // hundredths
  const bool suspended = random.Below(100) == 0;
  // The draw is in hundredths of a percent, which keeps the close within 10% of the previous one:
  // 1000 with a draw of 500 gives 1000 + 1000 * 500 / 10000 = 1050.
  const long long close = prevClose + prevClose * random.Between(-1000, 1000) / 10000;
  // High starts from the larger of the two closes and low from the smaller, each moved outward by
  // up to 3% of the previous close. Open is then placed between them, so low <= open <= high holds
  // for every row.
  const long long high = std::max(close, prevClose) + prevClose * random.Between(0, 300) / 10000;
  const long long low = std::min(close, prevClose) - prevClose * random.Between(0, 300) / 10000;
  const long long open = low + (high - low) * random.Between(0, 100) / 100;
  const long long volume = random.Between(1000, 5000000);
  std::string row = stock.market + "," + stock.code + "," + stock.name;
  const auto add = [&row](const std::string& field) { row += "," + field; };
  if (suspended) {
    // One dash for each of the 13 fields in the other branch. The two counts must stay equal, or
    // the later columns shift for suspended stocks.
    for (int k = 0; k < 13; ++k) add("-");
  } else {
    add(Fixed2(close));
    add(Fixed2(close - prevClose));
    // Scaling by 10000 before dividing gives hundredths of a percent: a change of 50 on 1000 is
    // 500, written as "5.00%".
    add(Fixed2((close - prevClose) * 10000 / prevClose) + "%");
    add(Fixed2((high - low) * 10000 / prevClose) + "%");
    add(std::to_string(volume));
    // The factor 100 for shares in a lot cancels the 100 of the price: 2000 lots at 1050 give
    // 2100000, which is 200000 shares at 10.50.
    add(std::to_string(volume * close));  // lots of 100 shares times the price in hundredths
    add(Fixed2(prevClose));
    add(Fixed2(open));
    add(Fixed2(high));
    add(Fixed2(low));
    add(Fixed2(random.Between(-150, 150)));
    add(Fixed2(random.Between(30, 500)));
    add(Fixed2(random.Between(5, 2500)));
  }
  add(Fixed2(random.Between(-5000, 30000)));   // P/E
  add(Fixed2(random.Between(30, 2000)));       // P/B
  // Drawn in millions and widened before the multiplication, because 900000 * 1000000 does not fit
  // in 32 bits.
  add(std::to_string(static_cast<long long>(random.Between(1000, 900000)) * 1000000));  // market value
  add(std::to_string(static_cast<long long>(random.Between(800, 700000)) * 1000000));   // float value
  add(Fixed2(random.Between(-4000, 6000)) + "%");
  add(Fixed2(random.Between(-5000, 9000)) + "%");
  add(ListingDate(random));
  add("2026-12-21 15:00:00");
  add("BK0" + std::to_string(random.Between(400, 999)));
  // The flag agrees with the dashes above, since both come from the same draw.
  add(suspended ? "1" : "0");
  add(Fixed2(random.Between(-200, 500)));
  add(Fixed2(random.Between(-3000, 4000)) + "%");
  return row;
}

// Fills the first "(x)" and the first "(tot)" of the template, brackets included; a marker that is
// absent is skipped. total only decides whether a row is shown, while the number itself is
// inserted from totalText exactly as given.
std::string TotalAnswer(const std::string& jsTemplate, const SampleUniverse& universe, int total,
                        std::string_view totalText) {
  std::string body = jsTemplate;
  std::string rows;
  // At most one row is sent, whatever the total. With a total of 0 or an empty universe, rows
  // stays empty and "(x)" is simply removed.
  if (total > 0 && universe.size() > 0) rows.append("\"").append(QuoteRow(universe, 0)).append("\"");
  if (const size_t at = body.find("(x)"); at != std::string::npos) body.replace(at, 3, rows);
  if (const size_t at = body.find("(tot)"); at != std::string::npos) body.replace(at, 5, totalText);
  return body;
}

// Returns the quoted rows of the first stocks in universe order, as in (["...","..."]), or "([])"
// when there are none. Asking for more rows than there are stocks gives all the stocks.
std::string ListAnswer(const SampleUniverse& universe, int rows) {
  std::string body = "([";
  // rows must not be negative, because it is converted to an unsigned size here. 200 bytes a row
  // is an estimate; a longer answer just grows the string.
  body.reserve(static_cast<size_t>(rows) * 200 + 8);
  for (int i = 0; i < rows && static_cast<size_t>(i) < universe.size(); ++i) {
    if (i > 0) body += ",";
    body.append("\"").append(QuoteRow(universe, static_cast<size_t>(i))).append("\"");
  }
  body += "])";
  return body;
}

std::string CompanyPage(const SampleUniverse& universe, size_t i, PageLayout layout) {
  if (layout == PageLayout::Empty) return EmptyLayoutPage(universe, i, kCompanyFiller);
  const bool current = layout == PageLayout::Label || layout == PageLayout::Table;
  const SampleStock& stock = universe.stock(i);
  Random random(StockSeed(universe.seed(), stock.code, kCompanyFiller));
  GbkWriter w(64 * 1024);
  PageHead(w, stock, "公司资料_基本资料", "公司资料,主营业务,高管介绍,发行相关");
  // Plain spans 1 and 2 (the second in upper case: letter case does not matter).
  w.L("<div class=\"header\">\n<div class=\"logo\"><span class=\"logotext\">基本资料</span></div>\n"
      "<div class=\"stockname\"><span>").T(stock.code).L("</span>&nbsp;<SPAN>").T(stock.name).L("</SPAN></div>\n</div>\n");
  PageNav(w, stock, random);
  // A plain span whose content runs over a line break: not counted.
  w.L("<div class=\"subnav\"><span class=\"hl\">公司资料</span><span>\n公司概况\n</span></div>\n");

  const std::string website = "www." + stock.code + "-sample.com.cn";
  w.L("<div class=\"m_box\" id=\"detail\">\n<h2 class=\"m_title\"><span class=\"bold\">详细情况</span></h2>\n"
      "<table class=\"m_table\">\n<tr>\n<td><strong class=\"hltip\">公司名称：</strong><span class=\"tip\">")
      .T(stock.name).L("股份有限公司</span></td>\n<td><strong class=\"hltip\">英文名称：</strong>"
                       "<span class=\"tip\">Sample Holdings Co., Ltd. No.").T(stock.code).L("</span></td>\n</tr>\n")
      // Plain spans 3, 4 and 5.
      .L("<tr>\n<td><strong class=\"hltip\">所属地域：</strong><span>").T(universe.Region(i))
      .L("</span></td>\n<td><strong class=\"hltip\">所属行业：</strong><span>").T(universe.Industry(i))
      .L("</span></td>\n</tr>\n<tr>\n<td><strong class=\"hltip\">曾用名：</strong><span>")
      .T(random.Below(3) == 0 ? std::string("-") : random.Pick(NameStems()) + "实业")
      .L("</span></td>\n<td><strong class=\"hltip\">公司网址：</strong>")
      .L(current ? "<span>" : "<span class=\"tip\">").L("<a href=\"http://").T(website)
      .L("\" target=\"_blank\">").T(website).L("</a></span></td>\n</tr>\n")
      // Plain span 6 (7 in the current layout): the main business.
      .L("<tr>\n<td colspan=\"2\">").L(current ? "<strong class=\"hltip fl\">" : "<strong class=\"hltip\">")
      .L("主营业务：</strong><span>").T(universe.MainBusiness(i))
      .L("</span></td>\n</tr>\n<tr>\n<td colspan=\"2\"><strong class=\"hltip\">产品名称：</strong><span>");
  const std::vector<std::string>& products = IndustryOf(universe.seed(), stock.code).products;
  for (size_t k = 0; k < products.size(); ++k) w.T(k ? "、" : "").T(products[k]);
  w.L("</span></td>\n</tr>\n<tr>\n<td><strong class=\"hltip\">控股股东：</strong><span>").T(random.Pick(NameStems()))
      .L("投资控股集团有限公司 (持有").T(stock.name).L("股份比例：").F2(random.Between(1500, 6500))
      .L("%)</span></td>\n<td><strong class=\"hltip\">实际控制人：</strong><span>").T(PersonName(random))
      .L("</span></td>\n</tr>\n<tr>\n<td><strong class=\"hltip\">董事长：</strong><span>").T(PersonName(random))
      .L("</span></td>\n<td><strong class=\"hltip\">董&nbsp;&nbsp;秘：</strong><span>").T(PersonName(random))
      .L("</span></td>\n</tr>\n<tr>\n<td><strong class=\"hltip\">注册资金：</strong><span>").F2(random.Between(5000, 9000000))
      .L("万元</span></td>\n<td><strong class=\"hltip\">员工人数：</strong><span>").N(random.Between(120, 90000))
      .L("</span></td>\n</tr>\n<tr>\n<td colspan=\"2\"><strong class=\"hltip\">公司简介：</strong>"
         "<p class=\"tip\" style=\"text-indent:2em\">").T(stock.name).L("股份有限公司成立于").T(ListingDate(random))
      .L("，注册地位于").T(universe.Region(i)).L("。公司坚持创新驱动发展战略，深耕主业，持续完善研发、生产、"
                                              "销售及服务体系，在行业内具有较强的竞争优势和品牌影响力。</p></td>\n</tr>\n</table>\n</div>\n");

  // Executives: a table of spans with attributes.
  static const char* const kTitles[] = {"董事长", "总经理", "董事会秘书", "财务总监", "独立董事", "监事会主席", "副总经理", "董事"};
  w.L("<div class=\"m_box\" id=\"manager\">\n<h2 class=\"m_title\"><span class=\"bold\">高管介绍</span></h2>\n"
      "<table class=\"m_table\">\n<thead><tr><th>姓名</th><th>职务</th><th>性别</th><th>年龄</th><th>学历</th>"
      "<th>持股数</th></tr></thead>\n<tbody>\n");
  for (const char* title : kTitles) {
    w.L("<tr><td><span class=\"name\">").T(PersonName(random)).L("</span></td><td><span class=\"job\">").L(title)
        .L("</span></td><td>").L(random.Below(4) ? "男" : "女").L("</td><td>").N(random.Between(34, 68)).L("</td><td>")
        .L(random.Below(2) ? "硕士" : "本科").L("</td><td><span class=\"num\" data-v=\"").N(random.Between(0, 9000000))
        .L("\">").F2(random.Between(0, 900000)).L("万股</span></td></tr>\n");
  }
  w.L("</tbody>\n</table>\n</div>\n");

  // Issue details, then financial rows up to the page's size.
  w.L("<div class=\"m_box\" id=\"publish\">\n<h2 class=\"m_title\"><span class=\"bold\">发行相关</span></h2>\n"
      "<table class=\"m_table\">\n<tr><td><strong class=\"hltip\">成立日期：</strong><span class=\"tip\">")
      .T(ListingDate(random)).L("</span></td><td><strong class=\"hltip\">上市日期：</strong><span class=\"tip\">")
      .T(ListingDate(random)).L("</span></td></tr>\n<tr><td><strong class=\"hltip\">发行数量：</strong>"
                                "<span class=\"tip\">").F2(random.Between(1000, 500000))
      .L("万股</span></td><td><strong class=\"hltip\">发行价格：</strong><span class=\"tip\">").F2(random.Between(100, 8000))
      .L("元</span></td></tr>\n<tr><td><strong class=\"hltip\">首日开盘价：</strong><span class=\"tip\">")
      .F2(random.Between(100, 9000)).L("元</span></td><td><strong class=\"hltip\">募资净额：</strong>"
                                       "<span class=\"tip\">").F2(random.Between(10000, 9000000))
      .L("万元</span></td></tr>\n</table>\n</div>\n");
  FinanceFiller(w, TargetSize(stock.code, universe.seed(), kCompanyFiller), random);
  PageFooter(w);
  return w.Take();
}

std::string ConceptPage(const SampleUniverse& universe, size_t i, PageLayout layout) {
  if (layout == PageLayout::Empty) return EmptyLayoutPage(universe, i, kConceptFiller);
  const SampleStock& stock = universe.stock(i);
  Random random(StockSeed(universe.seed(), stock.code, kConceptFiller));
  const std::vector<std::string> concepts = universe.Concepts(i);
  GbkWriter w(64 * 1024);
  PageHead(w, stock, "概念题材", "概念题材,题材要点,概念解析");
  w.L("<div class=\"header\">\n<div class=\"logo\"><span class=\"logotext\">概念题材</span></div>\n"
      "<div class=\"stockname\"><span>").T(stock.code).L("</span>&nbsp;<span>").T(stock.name).L("</span></div>\n</div>\n");
  PageNav(w, stock, random);

  if (layout == PageLayout::Table) {
    TableConcepts(w, universe, i, random);
    FinanceFiller(w, TargetSize(stock.code, universe.seed(), kConceptFiller), random);
    PageFooter(w);
    return w.Take();
  }

  // The concept entries: up to three on one line.
  w.L("<div class=\"m_box\" id=\"gnlist\">\n<h2 class=\"m_title\"><span class=\"bold\">所属概念</span>"
      "<span class=\"gray\">（共").N(static_cast<long long>(concepts.size())).L("个）</span></h2>\n<ul class=\"gnlist\">\n");
  if (concepts.empty()) w.L("<li class=\"none\">暂无概念</li>\n");
  for (size_t k = 0; k < concepts.size(); ++k) {
    w.L("<li><a href=\"/gn/detail/code/").N(300000 + static_cast<long long>(random.Below(9000)))
        .L("/\" target=\"_blank\" tag=\"").T(concepts[k]).L("\">").T(concepts[k]).L("(").N(random.Between(12, 900))
        .L(layout == PageLayout::Label ? ")</a>\n</li>" : ")</a></li>");
    w.L(k % 3 == 2 || k + 1 == concepts.size() ? "\n" : "");
  }
  w.L("</ul>\n</div>\n");

  // Concept details: names in table cells, which the entry pattern does not see.
  w.L("<div class=\"m_box\" id=\"gndetail\">\n<h2 class=\"m_title\"><span class=\"bold\">概念解析</span></h2>\n"
      "<table class=\"m_table gnContent\">\n<thead><tr><th>序号</th><th>概念名称</th><th>入选理由</th>"
      "<th>龙头股</th></tr></thead>\n<tbody>\n");
  for (size_t k = 0; k < concepts.size(); ++k) {
    const SampleStock& leader = universe.stock(random.Below(static_cast<uint32_t>(universe.size())));
    w.L("<tr><td>").N(static_cast<long long>(k + 1)).L("</td><td class=\"gnName\"><a href=\"javascript:void(0)\" "
                                                     "class=\"gnName\" cid=\"").N(300000 + random.Between(0, 9000))
        .L("\">").T(concepts[k]).L("</a></td><td class=\"gnReason\">").L("公司").T(random.Pick(BusinessVerbs()))
        .L("业务与").T(concepts[k]).L("相关，").T(stock.name).L("在该领域具备一定的技术积累和市场份额。")
        .L("</td><td><a href=\"/").T(leader.code).L("/\">").T(leader.name).L("</a></td></tr>\n");
  }
  w.L("</tbody>\n</table>\n</div>\n");

  // Key points of the company's themes, then figures up to the page's size.
  w.L("<div class=\"m_box\" id=\"material\">\n<h2 class=\"m_title\"><span class=\"bold\">题材要点</span></h2>\n"
      "<div class=\"material\">\n");
  static const char* const kPoints[] = {"主营业务", "行业地位", "技术优势", "区域优势", "发展战略", "股权激励"};
  for (const char* point : kPoints) {
    w.L("<p><strong class=\"hltip\">").L(point).L("：</strong>").T(stock.name).L("所在的").T(universe.Industry(i))
        .L("行业近年来保持稳定增长，公司持续加大研发投入，报告期内研发费用为").F2(random.Between(1000, 900000))
        .L("万元，同比增长").F2(random.Between(-2000, 9000)).L("%。</p>\n");
  }
  w.L("</div>\n</div>\n");
  FinanceFiller(w, TargetSize(stock.code, universe.seed(), kConceptFiller), random);
  PageFooter(w);
  return w.Take();
}

// Returns a JSON array with one object for each of the first stocks, at most maxRecords, and "[]"
// when there are none. The text is joined by hand without escaping, so names must not contain
// quotes or backslashes, and the score and cost strings, which are written without quotes, must
// already be valid JSON numbers.
std::string DataCentreDocument(const SampleUniverse& universe, size_t maxRecords) {
  const size_t count = std::min(maxRecords, universe.size());
  std::string body;
  body.reserve(count * 240 + 2);
  body += "[";
  for (size_t i = 0; i < count; ++i) {
    const SampleCostRecord r = universe.Cost(i);
    Random random(StockSeed(universe.seed(), r.code, kDataCentreExtra));
    if (i > 0) body += ",";
    // Close is computed as QuoteRow computes its previous close, so for the same stock code it
    // matches that field and not the row's latest price. ChangePercent is a separate draw between
    // -10.00 and 10.00.
    body += "{\"TradeDate\":\"2026-12-21\",\"Code\":\"" + r.code + "\",\"Name\":\"" + r.name + "\",\"Close\":" +
            Fixed2(static_cast<long long>(PriceLevel(universe.seed(), r.code) * 100)) + ",\"ChangePercent\":" +
            Fixed2(random.Between(-1000, 1000)) + ",\"TotalScore\":" + r.totalScore + ",\"JGCYD\":" + r.jgcyd +
            ",\"JGCYDType\":\"" + r.jgcydType + "\",\"ZLCB\":" + r.zlcb + ",\"ZLCB20R\":" + r.zlcb20r +
            ",\"ZLCB60R\":" + r.zlcb60r + "}";
  }
  body += "]";
  return body;
}

std::string StockListPageAnswer(const SampleUniverse& universe, size_t from, int rows, int total, bool asObject) {
  std::string body = "{\"rc\":0,\"rt\":6,\"svr\":182481,\"lt\":1,\"full\":1,\"dlmkts\":\"\",\"data\":";
  if (rows <= 0) return body + "null}";
  body += "{\"total\":" + std::to_string(total) + ",\"diff\":";
  body += asObject ? "{" : "[";
  for (int k = 0; k < rows; ++k) {
    const SampleStock& stock = universe.stock(from + static_cast<size_t>(k));
    if (k > 0) body += ",";
    if (asObject) body.append("\"").append(std::to_string(k)).append("\":");
    body += "{\"f12\":\"" + stock.code + "\",\"f13\":" + (stock.market == "1" ? "1" : "0") + ",\"f14\":\"" +
            stock.name + "\"}";
  }
  body += asObject ? "}}}" : "]}}";
  return body;
}

std::string CostPageAnswer(const SampleUniverse& universe, size_t from, int rows, int pages, int count) {
  if (rows <= 0) {
    return "{\"version\":null,\"result\":null,\"success\":false,\"message\":\"返回数据为空\",\"code\":9201}";
  }
  std::string body = "{\"version\":\"5f1f6f6b3a9d\",\"result\":{\"pages\":" + std::to_string(pages) + ",\"data\":[";
  for (int k = 0; k < rows; ++k) {
    const SampleCostRecord r = universe.Cost(from + static_cast<size_t>(k));
    if (k > 0) body += ",";
    body += "{\"SECURITY_CODE\":\"" + r.code + "\",\"SECURITY_NAME_ABBR\":\"" + r.name + "\",\"TOTALSCORE\":" +
            r.totalScore + ",\"ORG_PARTICIPATE\":" + r.jgcyd + ",\"PARTICIPATE_TYPE_CN\":\"" + r.jgcydType +
            "\",\"PRIME_COST\":" + r.zlcb + ",\"PRIME_COST_20DAYS\":" + r.zlcb20r + ",\"PRIME_COST_60DAYS\":" +
            r.zlcb60r + "}";
  }
  body += "],\"count\":" + std::to_string(count) + "},\"success\":true,\"message\":\"ok\",\"code\":0}";
  return body;
}

std::string VerificationPage() {
  GbkWriter w(2048);
  w.L("<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n"
      "<title>安全验证</title>\n</head>\n<body>\n<div class=\"verify\"><span>请完成安全验证后继续访问</span>"
      "</div>\n</body>\n</html>\n");
  return w.Take();
}

}  // namespace vb::sample
