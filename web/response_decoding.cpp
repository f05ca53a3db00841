#include "web/response_decoding.h"

#include "web/gbk_repertoire.h"

namespace vb {

std::string Utf8ToGbk(std::string_view body) {
  // Same result as the round trip FromGbk(ToGbk(body)): invalid UTF-8 and
  // every character GBK lacks come out as "?", and the text ends at its
  // first NUL (the repertoire pass stops there itself). The table gets there
  // without two full conversions of a body that may be tens of megabytes.
  return ToGbkRepertoire(body);
}

std::string Utf8ToGbkTaken(std::string&& body) {
  try {
    std::string text = std::move(body);
    ToGbkRepertoireInPlace(text);
    return text;
  } catch (...) {
    return {};
  }
}

}  // namespace vb
