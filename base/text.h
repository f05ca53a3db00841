// Text helpers shared by every part of the program.
//
// Inside the program every text is UTF-8 in a std::string. Win32 and GDI+
// calls take UTF-16 (ToWide / ToAnsi convert at that edge), and GBK (code
// page 936, always named explicitly, never the ANSI code page) appears only
// where bytes meet the outside world: the THS pages arrive as GBK and the
// export files are written as GBK (ToGbk / FromGbk).
//
// Rules that hold for every conversion here:
//  - invalid UTF-8 becomes U+FFFD instead of failing;
//  - a character that GBK cannot represent becomes "?";
//  - a text ends at its first NUL: whatever follows is dropped.
#pragma once

#include <string>
#include <string_view>

namespace vb {

// The GBK code page. Named once so no call can fall back to CP_ACP.
inline constexpr unsigned kGbkCodePage = 936;

// UTF-8 -> UTF-16 (no terminating zero in the result).
std::wstring ToWide(std::string_view utf8);

// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD.
std::string ToAnsi(std::wstring_view wide);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-8 -> GBK bytes; characters GBK lacks become "?".
std::string ToGbk(std::string_view utf8);

// GBK bytes -> UTF-8; byte sequences that are not GBK become U+FFFD.
std::string FromGbk(std::string_view gbk);

// Cuts a text at its first NUL.
std::string_view UpToNul(std::string_view text);

// True for the two characters the program counts as spaces: the ASCII
// space and the full-width space U+3000 (GBK bytes A1 A1).
// `at` is a byte offset into UTF-8 text; `length` receives the byte length
// of the space found there (1 or 3), or 0.
bool IsSpaceAt(std::string_view utf8, size_t at, size_t* length = nullptr);

// Removes spaces (ASCII space and U+3000) from both ends.
std::string_view TrimSpaces(std::string_view utf8);

// Removes every space (ASCII space and U+3000).
std::string RemoveSpaces(std::string_view utf8);

}  // namespace vb
