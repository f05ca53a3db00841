#include "web/response_decoding.h"

#include "base/text.h"

namespace vb {

std::string Utf8ToGbk(std::string_view body) {
  // The round trip through GBK is what keeps exactly GBK's repertoire:
  // invalid UTF-8 has become U+FFFD on the way in, and U+FFFD, like every
  // other character GBK lacks, leaves ToGbk as "?". Both conversions stop at
  // the first NUL.
  return FromGbk(ToGbk(UpToNul(body)));
}

}  // namespace vb
