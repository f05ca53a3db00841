// ConceptLinkNames: the concept names of a concept page's link entries,
// read in one pass.
//
// An entry of the older concept pages is a link whose `tag` attribute is
// the concept name, closing its list item: tag="NAME">TEXT</a></li>, with
// white space (line breaks too) allowed between </a> and </li>. The reader
// finds exactly what the pattern tag="(.*?)">(.*?)</a>\s*</li> finds when
// searched with the regex object's defaults (letter case ignored, "." any
// character but a line feed, \s the ECMAScript white space, leftmost
// matches without overlap), but by a scan: from each tag=" it takes the
// first "> after it and the first </a> after that which white space
// alone separates from a </li>, both on the line of the tag=". Three
// cursors only move forward, so a page costs time in proportion to its
// length whatever it holds: a page of thousands of unended fragments on
// one line reads as fast as a good one, and no engine limit can make it
// read as empty. ths_jobs.cpp's concept reader uses it, and the scan of
// today's concept table cells beside it (`ConceptCellTexts`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vb {

// The cells of today's concept table, found as the pattern
// <td[^>]*\sclass="gnName"[^>]*>([^<]*)</td> finds them through the regex
// object (letter case ignored, leftmost matches without overlap): the text
// of each (UTF-8, untrimmed), in page order. A <td that opens a cell is the
// tag up to its first ">", which must hold white space and then
// class="gnName"; the text runs to the first "<", which must open </td>.
// Linear as the link scan: its cursors only move forward.
std::vector<std::string> ConceptCellTexts(std::wstring_view page);

// Every concept name of `page` followed by "," (UTF-8), in page order;
// empty when the page holds no entry. `page` is UTF-16, as the page's GBK
// decodes (gbk_codec.h's DecodeGbk: one pass, several times faster than
// into UTF-8 on pages of few ASCII runs).
std::string ConceptLinkNames(std::wstring_view page);

}  // namespace vb
