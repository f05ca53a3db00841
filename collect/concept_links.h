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
// read as empty. ths_jobs.cpp's concept reader uses it.
#pragma once

#include <string>
#include <string_view>

namespace vb {

// Every concept name of `page` followed by "," (UTF-8), in page order;
// empty when the page holds no entry. `page` is UTF-16, as the page's GBK
// decodes (gbk_codec.h's DecodeGbk: one pass, several times faster than
// into UTF-8 on pages of few ASCII runs).
std::string ConceptLinkNames(std::wstring_view page);

}  // namespace vb
