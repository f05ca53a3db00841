// Response decoding: a UTF-8 response body made into program text.
//
// The quote list and the data-centre service answer in UTF-8; `Fetch`
// (http_client.h) hands their bodies back as raw bytes. `Utf8ToGbk` turns
// such a body into the program's text with the character repertoire of GBK:
// the body is decoded as UTF-8 (invalid bytes become U+FFFD), every character
// that GBK cannot represent becomes "?", and the text ends at the first NUL.
// The result is UTF-8, like every text inside the program; pages that arrive
// as GBK are decoded with FromGbk (base/text.h) instead.
#pragma once

#include <string>
#include <string_view>

namespace vb {

// Empty body -> empty text. Never fails; a failed conversion gives "".
std::string Utf8ToGbk(std::string_view body);
// The same on a body given up by its owner: the text is the body's own
// bytes wherever GBK holds every character, so a body of tens of megabytes
// is not held twice.
std::string Utf8ToGbkTaken(std::string&& body);

}  // namespace vb
