#include "base/gbk_codec.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/text.h"

namespace vb {
namespace {

// Lead bytes of code page 936.
bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

const GbkDecodeTable* MakeDecodeTable() {
  auto* table = new GbkDecodeTable;
  for (unsigned b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    wchar_t w[4];
    const int n = MultiByteToWideChar(kGbkCodePage, 0, &c, 1, w, 4);
    table->single[b] = n == 1 ? w[0] : L'?';
  }
  // One call per first byte over all its pairs (first, 1) (first, 2) ...
  // (first, 255): when every pair reads as one character the answer holds
  // exactly one per pair. Otherwise, where the platform takes some first
  // bytes alone, each pair is asked on its own. A NUL ends every text, so a
  // pair never takes it.
  char bytes[2 * 255];
  wchar_t units[2 * 255 + 4];
  for (unsigned first = 0x80; first < 0x100; ++first) {
    wchar_t* pairs = &table->pair[(first - 0x80) * 256];
    for (unsigned next = 1; next < 256; ++next) {
      bytes[2 * (next - 1)] = static_cast<char>(first);
      bytes[2 * (next - 1) + 1] = static_cast<char>(next);
    }
    const int n = MultiByteToWideChar(kGbkCodePage, 0, bytes, sizeof bytes, units, sizeof units / sizeof units[0]);
    bool oneEach = n == 255;
    for (int k = 0; oneEach && k < n; ++k) oneEach = units[k] != 0;
    if (oneEach) {
      for (unsigned next = 1; next < 256; ++next) pairs[next] = units[next - 1];
      continue;
    }
    for (unsigned next = 1; next < 256; ++next) {
      const char two[2] = {static_cast<char>(first), static_cast<char>(next)};
      wchar_t w[4];
      const int m = MultiByteToWideChar(kGbkCodePage, 0, two, 2, w, 4);
      pairs[next] = m == 1 ? w[0] : 0;
    }
  }
  return table;
}

using EncodeTable = std::array<std::uint16_t, 0x10000>;

const EncodeTable* MakeEncodeTable() {
  auto* table = new EncodeTable;
  for (unsigned c = 0; c < 0x80; ++c) (*table)[c] = static_cast<std::uint16_t>(c);
  std::vector<wchar_t> units;  // every unit from 0x80 up, surrogates aside
  for (unsigned c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      (*table)[c] = '?';
    } else {
      units.push_back(static_cast<wchar_t>(c));
    }
  }
  // All at once: one unit gives one GBK character of one or two bytes ("?"
  // when GBK lacks it). No best-fit mapping: a missing character must become
  // "?", never a look-alike.
  const int size = static_cast<int>(units.size());
  const int need = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, units.data(), size, nullptr, 0, nullptr,
                                       nullptr);
  std::string gbk(need > 0 ? static_cast<size_t>(need) : 0, '\0');
  if (need > 0) {
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, units.data(), size, gbk.data(), need, nullptr, nullptr);
  }
  std::vector<std::uint16_t> codes;
  codes.reserve(units.size());
  for (size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (IsGbkLead(b) && i + 1 < gbk.size()) {
      codes.push_back(static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(gbk[i + 1])));
      i += 2;
    } else {
      codes.push_back(b);
      ++i;
    }
  }
  if (codes.size() == units.size()) {
    for (size_t k = 0; k < units.size(); ++k) (*table)[static_cast<unsigned short>(units[k])] = codes[k];
    return table;
  }
  // A code page that does not keep one-to-one: one unit at a time.
  for (const wchar_t c : units) {
    char out[8];
    const int n = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, &c, 1, out, sizeof out, nullptr, nullptr);
    std::uint16_t code = '?';
    if (n == 1) code = static_cast<unsigned char>(out[0]);
    if (n == 2) code = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
    (*table)[static_cast<unsigned short>(c)] = code;
  }
  return table;
}

// Reads GBK bytes up to the first NUL, calling `ascii(begin, end)` with each
// run of ASCII bytes and `unit(u)` with the character of every other byte or
// byte pair.
template <typename Ascii, typename Unit>
void ReadGbk(const GbkDecodeTable& table, std::string_view gbk, Ascii&& ascii, Unit&& unit) {
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const auto* end = p + gbk.size();
  while (p < end) {
    const unsigned char* run = AsciiRunEnd(p, end);
    if (run != p) {
      ascii(p, run);
      p = run;
      if (p == end) return;
    }
    const unsigned b = *p;
    if (b == 0) return;
    if (p + 1 < end) {
      if (const wchar_t u = table.pair[(b - 0x80) << 8 | p[1]]; u != 0) {
        unit(u);
        p += 2;
        continue;
      }
    }
    unit(table.single[b]);
    ++p;
  }
}

}  // namespace

const GbkDecodeTable& PlatformGbkDecodeTable() {
  static const GbkDecodeTable* const table = MakeDecodeTable();
  return *table;
}

GbkDecodeTable MapGbkDecodeTable(const GbkDecodeTable& table, wchar_t (*map)(wchar_t)) {
  GbkDecodeTable out;
  for (size_t b = 0; b < out.single.size(); ++b) out.single[b] = map(table.single[b]);
  for (size_t k = 0; k < out.pair.size(); ++k) out.pair[k] = table.pair[k] ? map(table.pair[k]) : 0;
  return out;
}

size_t DecodeGbk(const GbkDecodeTable& table, std::string_view gbk, wchar_t* out) {
  wchar_t* w = out;
  ReadGbk(
      table, gbk,
      [&](const unsigned char* from, const unsigned char* to) {
        for (; from < to; ++from) *w++ = table.single[*from];
      },
      [&](wchar_t u) { *w++ = u; });
  return static_cast<size_t>(w - out);
}

void AppendGbkAsUtf8(std::string& out, std::string_view gbk) {
  const GbkDecodeTable& table = PlatformGbkDecodeTable();
  out.reserve(out.size() + gbk.size() + gbk.size() / 2);  // a two-byte character takes three bytes of UTF-8
  ReadGbk(
      table, gbk,
      [&](const unsigned char* from, const unsigned char* to) {
        out.append(reinterpret_cast<const char*>(from), static_cast<size_t>(to - from));  // GBK keeps ASCII
      },
      [&](wchar_t u) { AppendUtf8(out, static_cast<char16_t>(u)); });
}

const std::array<std::uint16_t, 0x10000>& GbkEncodeTable() {
  static const EncodeTable* const table = MakeEncodeTable();
  return *table;
}

void AppendGbk(std::string& out, std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  const size_t start = out.size();
  // GBK never takes more bytes than UTF-8: room for the worst case first,
  // the unused part cut off at the end.
  out.resize(start + utf8.size());
  char* w = out.data() + start;
  const EncodeTable* table = nullptr;  // fetched at the first character beyond ASCII
  while (p < end) {
    const unsigned b = *p;
    if (b < 0x80) {  // texts mix short ASCII runs with Chinese: byte by byte
      if (b == 0) break;
      *w++ = static_cast<char>(b);
      ++p;
      continue;
    }
    if (!table) table = &GbkEncodeTable();
    char32_t cp;
    if (b >= 0xE1 && b <= 0xEC && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      // The common case, a valid three-byte sequence (U+1000 to U+CFFF:
      // the CJK characters and most punctuation).
      cp = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      p += 3;
    } else {
      bool valid = false;
      cp = DecodeUtf8Sequence(p, end, valid);
    }
    const std::uint16_t code = cp < 0x10000 ? (*table)[cp] : std::uint16_t{'?'};
    if (code < 0x100) {
      *w++ = static_cast<char>(code);
    } else {
      *w++ = static_cast<char>(code >> 8);
      *w++ = static_cast<char>(code & 0xFF);
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

char32_t DecodeUtf8Sequence(const unsigned char*& p, const unsigned char* end, bool& valid) {
  const unsigned b = *p++;
  valid = false;
  int need = 0;
  char32_t cp = 0;
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return U'\uFFFD';
  }
  for (int k = 0; k < need; ++k) {
    const unsigned c = p < end ? *p : 0;
    if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) return U'\uFFFD';
    cp = (cp << 6) | (c & 0x3F);
    ++p;
  }
  valid = true;
  return cp;
}

const unsigned char* AsciiRunEnd(const unsigned char* p, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // A byte of 0x80 or above, or a zero byte, ends the run.
    if ((word | ((word - kOnes) & ~word)) & kHighBits) break;
    p += 8;
  }
  while (p < end && *p != 0 && *p < 0x80) ++p;
  return p;
}

}  // namespace vb
