// What the THS jobs take from a page: the main business of a company page
// (the span after its label, else the sixth plain span), the concept names
// of a concept page.
#include <gtest/gtest.h>

#include "base/text.h"
#include "collect/concept_links.h"
#include "collect/run_frame.h"
#include "collect/ths_jobs.h"

namespace vb {
namespace {

std::string Spans(int count) {
  std::string page = "<html><span class=\"x\">attr</span>\n";
  for (int i = 1; i <= count; ++i) page += "<SPAN>第" + std::to_string(i) + "段</Span>\n";
  return ToGbk(page);
}

TEST(PageText, SixthPlainSpanOfTheCompanyPage) {
  RegexObject regex;
  EXPECT_EQ(CompanyPageText(regex, Spans(6)), "第6段");  // case and attribute spans do not matter
  EXPECT_EQ(CompanyPageText(regex, Spans(9)), "第6段");
  EXPECT_EQ(CompanyPageText(regex, Spans(5)), "");
  EXPECT_EQ(CompanyPageText(regex, ""), "");
  // A span over a line break does not count; the text is used as found.
  const std::string broken = ToGbk("<span>a</span><span>b\nc</span><span>1</span><span>2</span><span>3</span>"
                                   "<span>4</span><span> &amp;<b>主营</b> </span>");
  EXPECT_EQ(CompanyPageText(regex, broken), " &amp;<b>主营</b> ");
  // The page ends at its first NUL.
  std::string cut = Spans(3);
  cut += '\0';
  cut += Spans(6);
  EXPECT_EQ(CompanyPageText(regex, cut), "");
}

// Company pages in small made-up layouts. Each field is a label in a
// <strong> and its value in a span, as the site writes them.
std::string Field(const std::string& label, const std::string& value, const std::string& spanTag = "<span>") {
  return "<td><strong class=\"hltip fl\">" + label + "：</strong>" + spanTag + value + "</span></td>\n";
}

TEST(PageText, MainBusinessByItsLabelElseTheSixthSpan) {
  // The older layout: the web address in a span with attributes, so the
  // main business is both the labelled and the sixth plain span.
  const std::string older = "<title>甲公司 公司资料</title>\n" + Field("公司名称", "甲公司") + Field("所属地域", "浙江") +
                            Field("英文名称", "Jia Co.") + Field("所属行业", "食品") + Field("曾用名", "-") +
                            Field("公司网址", "<a href=\"http://www.jia.example\">www.jia.example</a>",
                                  "<span class=\"tip\">") +
                            "<td colspan=\"3\">" + Field("主营业务", "食用菌的培育与销售。").substr(4);
  // The newer layout: the web address is a plain span too, so the sixth
  // plain span is the link and the labelled one the seventh.
  const std::string newer = "<title>乙公司 公司资料</title>\n" + Field("公司名称", "乙公司") + Field("所属地域", "江苏") +
                            Field("英文名称", "Yi Co.") + Field("所属行业", "化工") + Field("曾用名", "-") +
                            Field("公司网址", "<a href=\"http://www.yi.example\" target=\"_blank\">www.yi.example</a>") +
                            Field("主营业务", "聚氨酯产品的研发、生产和销售。");
  std::string sixSpans;
  for (int i = 1; i <= 6; ++i) sixSpans += "<span>第" + std::to_string(i) + "段</span>\n";
  const struct {
    const char* what;
    std::string page;
    std::string text;
  } cases[] = {
      {"older layout", older, "食用菌的培育与销售。"},
      {"newer layout: the labelled span, not the sixth", newer, "聚氨酯产品的研发、生产和销售。"},
      {"label, its text over a line break: the sixth span",
       sixSpans + "<strong>主营业务：</strong><span>电池\n研发</span>", "第6段"},
      {"label, its span on the next line: the sixth span", sixSpans + "<b>主营业务：</b>\n<span>电池</span>", "第6段"},
      {"label, other text before its span: the sixth span", sixSpans + "<b>主营业务：</b>见下<span>电池</span>",
       "第6段"},
      {"a label without its element's closing tag: the sixth span", sixSpans + "主营业务：<span>电池</span>",
       "第6段"},
      {"label, a span with attributes: the sixth span",
       sixSpans + "<b>主营业务：</b><span class=\"x\">电池</span>", "第6段"},
      {"the word in the title only: the sixth span",
       "<title>丙公司 主营业务 公司资料</title><meta content=\"主营业务,高管\">\n" + sixSpans, "第6段"},
      {"spaces and tabs after the label, upper-case tag, used as found",
       sixSpans + "<STRONG>主营业务：</STRONG> \t　<SPAN> 软件&amp;<b>服务</b> </Span>", " 软件&amp;<b>服务</b> "},
      {"the first of two labels", "<b>主营业务：</b><span>一</span><b>主营业务：</b><span>二</span>", "一"},
      {"an empty labelled span is the page's text", sixSpans + "<b>主营业务：</b><span></span>", ""},
      {"neither label nor six spans", "<html><p>主营业务：电池</p><span>1</span></html>", ""},
  };
  RegexObject regex;
  for (const auto& c : cases) EXPECT_EQ(CompanyPageText(regex, ToGbk(c.page)), c.text) << c.what;
}

TEST(PageText, ConceptNamesWithTrailingCommas) {
  const struct {
    const char* what;
    const char* page;
    const char* text;
  } cases[] = {
      {"one line", "<li><a tag=\"X\">x</a></li><li><a tag=\"Y\">y</a></li>", "X,Y,"},
      {"entries on two lines", "<a tag=\"人工智能\">人工智能</a></li>\n<a tag=\"芯片\">c</a></li>", "人工智能,芯片,"},
      {"a line break before </li>", "<li><a href=\"/gn/1\" tag=\"高股息精选\">高股息精选</a>\n</li>\n"
                                    "<li><a tag=\"芯片\">芯片</a>\r\n\t </li>", "高股息精选,芯片,"},
      {"spaces before </li>", "<li><a tag=\"A\">a</a>   </li><li><a tag=\"B\">b</a>\t</li>", "A,B,"},
      {"something else before </li> ends no entry", "<li><a tag=\"A\">a</a><i>x</i></li>", ""},
      {"no entries", "<li>none</li>", ""},
  };
  RegexObject regex;
  for (const auto& c : cases) EXPECT_EQ(ConceptPageText(regex, ToGbk(c.page)), c.text) << c.what;
}

// The concept reader scans where the pattern tag="(.*?)">(.*?)</a>\s*</li>
// was searched: on pages of the tricky shapes it finds the same names as
// that pattern through the regex object.
TEST(PageText, ConceptLinksAreThoseOfTheLinkPattern) {
  const struct {
    const char* what;
    const char* page;
    const char* text;
  } cases[] = {
      {"the first \"> ends the name", "<a tag=\"a\">x\">y</a></li>", "a,"},
      {"a name runs on to the first link end", "<a tag=\"a\" x>tag=\"b\">y</a></li>", "a\" x>tag=\"b,"},
      {"an </a> without </li> is link text", "<a tag=\"a\">x</a><b>tag=\"b\">y</a></li>", "a,"},
      {"letter case aside", "<A TAG=\"A\">x</A> \t</LI>", "A,"},
      // (Of the other Unicode spaces GBK holds none: a page cannot carry them.)
      {"white space of every kind before </li>", "<a tag=\"a\">x</a>\u3000\r\n\v\f\t </li>", "a,"},
      {"a line break inside the link ends it", "<a tag=\"a\">x\n</a></li><a tag=\"b\">y</a></li>", "b,"},
      {"a line break inside the name", "<a tag=\"a\nb\">y</a></li>", ""},
      {"an unended name, then an entry", "tag=\"a\ntag=\"b\">y</a>\n</li>", "b,"},
      {"empty name and text", "<a tag=\"\"></a></li>", ","},
      {"carriage returns are no line end", "<a tag=\"a\rb\">x\ry</a></li>", "a\rb,"},
      {"no overlap: the next entry starts after </li>", "tag=\"a\">tag=\"b\">x</a></li>tag=\"c\">y</a></li>", "a,c,"},
      {"other attributes end in =\"", "<a href=\"/gn\" data-tag=\"t\" tag=\"芯片\">芯片</a></li>", "t\" tag=\"芯片,"},
      {"a tag=\" at the very end", "<a tag=\"", ""},
      {"fragments only", "tag=\"x\">y</a>tag=\"x\">y</a>", ""},
  };
  RegexObject regex;
  for (const auto& c : cases) {
    std::string byPattern;
    ASSERT_TRUE(regex.Search("tag=\"(.*?)\">(.*?)</a>\\s*</li>", c.page)) << c.what;
    for (int m = 1; m <= regex.MatchCount(); ++m) byPattern += regex.GetSubMatch(m, 1) + ",";
    EXPECT_EQ(byPattern, c.text) << c.what;
    EXPECT_EQ(ConceptPageText(regex, ToGbk(c.page)), std::string(c.text)) << c.what;
  }
  // The page ends at its first NUL.
  std::string cut = ToGbk("<a tag=\"a\">x</a></li>");
  cut += '\0';
  cut += ToGbk("<a tag=\"b\">y</a></li>");
  EXPECT_EQ(ConceptPageText(regex, cut), "a,");
}

// Today's concept table cells, read by a scan where the pattern
// <td[^>]*\sclass="gnName"[^>]*>([^<]*)</td> was searched: the same cells
// as that pattern through the regex object, on pages of tricky shapes.
TEST(PageText, ConceptCellsAreThoseOfTheCellPattern) {
  const char* const pages[] = {
      "<td class=\"gnName\">A</td><td class=\"gnName\" clid=\"1\">\n B \n</td>",
      "<TD CLASS=\"GNNAME\">a</TD>",                    // letter case aside
      "<td\tclass=\"gnName\">tab</td><td\nclass=\"gnName\">lf</td>",
      "<td class=\"gnName\">x<b>y</b></td><td class=\"gnName\">ok</td>",  // a tag inside: no cell
      "<td class=\"gnNameX\">no</td><td xclass=\"gnName\">no</td>",
      "<td data-a=\"1\" class=\"gnName\" b>after</td>",
      "<td class=\"gnName\"",                            // unended tag
      "<td <td <td class=\"gnName\">three starts</td>",
      "<td>1</td><td class=\"other\"> class=\"gnName\">outside the tag</td>",
      "<tdx class=\"gnName\">td prefix</td>",
      "<td class=\"gnName\">empty next</td><td class=\"gnName\"></td>",
      "<td class=\"gnName\">a</td >",  // not </td>
  };
  RegexObject regex;
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(regex.Search("<td[^>]*\\sclass=\"gnName\"[^>]*>([^<]*)</td>", page));
    std::vector<std::string> byPattern;
    for (int m = 1; m <= regex.MatchCount(); ++m) byPattern.push_back(regex.GetSubMatch(m, 1));
    EXPECT_EQ(ConceptCellTexts(ToWide(page)), byPattern);
  }
  // Thousands of unended cell tags on one line cost no more than a pass.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "<td class=\"gnName\"";
  many += ">last</td>";
  EXPECT_EQ(ConceptCellTexts(ToWide(many)), std::vector<std::string>{"last"});
}

// Thirty good entries followed by two hundred unended fragments on one
// line: the general engine gave up there and the page read as empty; the
// scan keeps the thirty.
TEST(PageText, ConceptEntriesBeforeUnendedFragmentsAreKept) {
  std::string page = "<ul>";
  std::string names;
  for (int i = 1; i <= 30; ++i) {
    page += "<li><a href=\"/gn/" + std::to_string(i) + "\" tag=\"概念" + std::to_string(i) + "\">概念</a></li>";
    names += "概念" + std::to_string(i) + ",";
  }
  for (int i = 0; i < 200; ++i) page += "<a tag=\"x\">y</a>";
  page += "</ul>\n";
  RegexObject regex;
  EXPECT_EQ(ConceptPageText(regex, ToGbk(page)), names);
}

// The layout warning counts the stocks of each page kind of which more
// than half the answered pages gave no text.
TEST(PageText, TextlessStocksOfKindsWhereMoreThanHalfGaveNoText) {
  const struct {
    const char* what;
    int companyTexts, companyEmpty, conceptTexts, conceptEmpty;
    int stocks;
  } cases[] = {
      {"exactly half: no warning", 2, 2, 4, 0, 0},
      {"more than half of the company pages", 1, 2, 3, 0, 2},
      {"concept pages only", 4, 1, 1, 3, 3},
      // A stock counts once, whichever of its pages gave nothing.
      {"both kinds, the same stocks", 0, 3, 0, 3, 3},
      {"nothing answered", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    JobContext context;
    auto pages = [](PageTally& tally, int texts, int empty) {
      for (int i = 0; i < texts; ++i) CountAnsweredPage(tally, std::string("T").append(std::to_string(i)), "text");
      for (int i = 0; i < empty; ++i) CountAnsweredPage(tally, std::string("E").append(std::to_string(i)), "");
    };
    pages(context.companyPages, c.companyTexts, c.companyEmpty);
    pages(context.conceptPages, c.conceptTexts, c.conceptEmpty);
    EXPECT_EQ(TextlessStocks(context), c.stocks) << c.what;
  }
}

}  // namespace
}  // namespace vb
