// What the THS jobs take from a page: the sixth plain span of a company
// page, the concept names of a concept page.
#include <gtest/gtest.h>

#include "base/text.h"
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

TEST(PageText, ConceptNamesWithTrailingCommas) {
  RegexObject regex;
  EXPECT_EQ(ConceptPageText(regex, ToGbk("<li><a tag=\"X\">x</a></li><li><a tag=\"Y\">y</a></li>")), "X,Y,");
  EXPECT_EQ(ConceptPageText(regex, ToGbk("<a tag=\"人工智能\">人工智能</a></li>\n<a tag=\"芯片\">c</a></li>")),
            "人工智能,芯片,");
  EXPECT_EQ(ConceptPageText(regex, ToGbk("<li>none</li>")), "");
}

}  // namespace
}  // namespace vb
