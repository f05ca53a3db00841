// GBK repertoire: texts as a GBK page or a GBK string would hold them.
//
// The regex and JSON objects hand back texts that have been through GBK, so
// a character that GBK lacks reads back as "?", exactly as
// FromGbk(ToGbk(text)) gives it (base/text.h). These helpers give the same
// result without the two full conversions: each UTF-16 unit is looked up in
// a table made once from the GBK code page, and plain ASCII text is passed
// through untouched. The regex object matches on the UTF-16 form.
#pragma once

#include <string>
#include <string_view>

namespace vb {

// The character that `c` reads back as after a trip through GBK ("?" when
// GBK lacks it). Surrogates read back as "?".
wchar_t GbkRepertoireChar(wchar_t c);

// Bytes that a character of the GBK repertoire takes in GBK: 1 for ASCII
// and the euro sign (byte 0x80), 2 for every other character.
inline int GbkByteWidth(wchar_t c) { return c < 0x80 || c == 0x20AC ? 1 : 2; }

// UTF-8 -> UTF-16 in the GBK repertoire, ending at the first NUL. Invalid
// UTF-8 and characters outside the Basic Multilingual Plane read as "?".
std::wstring Utf8ToGbkRepertoireWide(std::string_view utf8);

// UTF-8 -> UTF-8 in the GBK repertoire, ending at the first NUL.
std::string ToGbkRepertoire(std::string_view utf8);
// The same on the text itself: a text that GBK holds whole (the usual case)
// is only cut at its first NUL, with no copy made.
void ToGbkRepertoireInPlace(std::string& text);

}  // namespace vb
