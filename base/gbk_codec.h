// GBK codec: code page 936 through two tables made once from the platform's
// own conversions.
//
// Pages arrive as GBK and export files are written as GBK, tens of
// kilobytes per page and megabytes per file. Calling the platform for every
// text costs two passes each (length, then fill) and, from UTF-8, a UTF-16
// copy in between; under Wine that is most of the page path. Instead, the
// first use asks the platform once how every GBK byte pair and every UTF-16
// unit converts, and keeps the answers in two tables (GbkDecodeTable and
// GbkEncodeTable).
// Converting through them gives byte for byte what the platform gives, in
// one pass. ToGbk and FromGbk (text.h) run on them; the regex object
// decodes pages with a table derived from the decode table
// (`MapGbkDecodeTable`), straight into the form it matches on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// What a byte, or a lead byte with the byte after it, reads as
// (MultiByteToWideChar with code page 936).
struct GbkDecodeTable {
  // What a byte reads as on its own: ASCII as itself, and a lead byte with
  // nothing after it as the platform reads it.
  std::array<wchar_t, 256> single{};
  // What a byte of 0x80 and above reads as together with the byte after it,
  // at (byte - 0x80) * 256 + next; 0 where the platform takes the first
  // byte alone, after which the next byte is read afresh.
  std::array<wchar_t, 128 * 256> pair{};
};

// The table of the platform's code page 936; made on first use, never freed.
const GbkDecodeTable& PlatformGbkDecodeTable();

// A copy of `table` with every character it reads passed through `map`
// (which must never give 0).
GbkDecodeTable MapGbkDecodeTable(const GbkDecodeTable& table, wchar_t (*map)(wchar_t));

// Decodes GBK bytes up to the first NUL through `table` into `out`, which
// has room for at least gbk.size() units. Returns the units written.
size_t DecodeGbk(const GbkDecodeTable& table, std::string_view gbk, wchar_t* out);

// The GBK bytes of every UTF-16 unit: below 0x100 one byte, else the lead
// byte times 256 plus the trail byte. Surrogates and units GBK lacks give
// "?" (WideCharToMultiByte without best-fit mapping). Made on first use,
// never freed.
const std::array<std::uint16_t, 0x10000>& GbkEncodeTable();

// Appends the UTF-8 form of GBK bytes, up to their first NUL, as the
// platform's conversion reads them.
void AppendGbkAsUtf8(std::string& out, std::string_view gbk);

// Appends the GBK bytes of UTF-8 text, up to its first NUL. Invalid UTF-8
// and characters GBK lacks (also those outside the BMP) become one "?" each.
void AppendGbk(std::string& out, std::string_view utf8);

// Decodes the UTF-8 sequence that starts at `p` with a byte of 0x80 or
// above and moves `p` past it. An invalid sequence (its longest valid
// beginning) gives U+FFFD and leaves `valid` false.
//
// The UTF-8 reader here is the one every table-driven conversion shares:
// an invalid sequence (its longest valid beginning) is one U+FFFD, as
// Unicode recommends, and the byte after it is read afresh.
char32_t DecodeUtf8Sequence(const unsigned char*& p, const unsigned char* end, bool& valid);

// The end of the run of ASCII bytes other than NUL from `p`, eight bytes at
// a time.
const unsigned char* AsciiRunEnd(const unsigned char* p, const unsigned char* end);

}  // namespace vb
