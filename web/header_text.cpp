#include "web/header_text.h"

namespace vb {

HeaderField SplitHeaderLine(std::string_view line) { return {}; }
std::string CompleteHeaders(std::string_view headers, std::string_view url) { return {}; }
std::string NormaliseSetCookie(std::string_view headerText) { return std::string(headerText); }
std::string TextBetween(std::string_view text, std::string_view begin, std::string_view end) { return {}; }
std::string ExtractResponseCookies(std::string_view normalisedHeaders) { return {}; }
std::string MergeCookies(std::string_view oldCookies, std::string_view newCookies) { return {}; }

}  // namespace vb
