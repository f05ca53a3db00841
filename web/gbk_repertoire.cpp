#include "web/gbk_repertoire.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/text.h"

namespace vb {
namespace {

// What each UTF-16 unit reads back as after WideCharToMultiByte and
// MultiByteToWideChar with the GBK code page (the conversions of ToGbk and
// FromGbk), made once.
class RepertoireTable {
 public:
  static const RepertoireTable& Get() {
    static const RepertoireTable table;
    return table;
  }
  wchar_t operator[](wchar_t c) const { return map_[static_cast<unsigned short>(c)]; }
  const wchar_t* data() const { return map_.data(); }

 private:
  RepertoireTable() {
    for (size_t c = 0; c < 0x80; ++c) map_[c] = static_cast<wchar_t>(c);
    std::vector<wchar_t> units;  // every unit from 0x80 up, surrogates aside
    for (size_t c = 0x80; c < map_.size(); ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) {
        map_[c] = L'?';
      } else {
        units.push_back(static_cast<wchar_t>(c));
      }
    }
    // All at once: one unit gives one GBK character (one or two bytes, "?"
    // when GBK lacks it), which reads back as one unit.
    const std::string gbk = ToGbk(ToAnsi(std::wstring_view(units.data(), units.size())));
    const std::wstring back = ToWide(FromGbk(gbk));
    if (back.size() == units.size()) {
      for (size_t k = 0; k < units.size(); ++k) map_[static_cast<unsigned short>(units[k])] = back[k];
      return;
    }
    // A code page that does not keep one-to-one: one unit at a time.
    for (const wchar_t c : units) {
      char bytes[8];
      wchar_t out[4];
      const int n = WideCharToMultiByte(kGbkCodePage, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
      const int m = n > 0 ? MultiByteToWideChar(kGbkCodePage, 0, bytes, n, out, 4) : 0;
      map_[static_cast<unsigned short>(c)] = m == 1 ? out[0] : L'?';
    }
  }
  std::array<wchar_t, 0x10000> map_{};
};

// Decodes the UTF-8 sequence that starts at `p` with a byte of 0x80 or
// above and moves `p` past it. An invalid sequence (its maximal valid
// prefix) gives U+FFFD and leaves `valid` false.
char32_t DecodeSequence(const unsigned char*& p, const unsigned char* end, bool& valid) {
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

// The end of the run of ASCII bytes other than NUL from `p`, eight bytes at
// a time.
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

// Decodes UTF-8 up to the first NUL, calling `emit` with each code point;
// an invalid sequence (its maximal valid prefix) gives U+FFFD.
template <typename Emit>
void DecodeUtf8(std::string_view s, Emit&& emit) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned b = *p;
    while (b < 0x80) {  // the common case: a run of ASCII
      if (b == 0) return;
      emit(static_cast<char32_t>(b));
      if (++p == end) return;
      b = *p;
    }
    bool valid = false;
    emit(DecodeSequence(p, end, valid));
  }
}

}  // namespace

wchar_t GbkRepertoireChar(wchar_t c) { return c < 0x80 ? c : RepertoireTable::Get()[c]; }

std::wstring Utf8ToGbkRepertoireWide(std::string_view utf8) {
  const wchar_t* map = RepertoireTable::Get().data();
  std::wstring out(utf8.size(), L'\0');  // never more units than bytes
  wchar_t* w = out.data();
  DecodeUtf8(utf8, [&](char32_t cp) { *w++ = cp < 0x10000 ? map[cp] : L'?'; });
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

std::string ToGbkRepertoire(std::string_view utf8) {
  const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = begin + utf8.size();
  const wchar_t* map = nullptr;  // made on the first character beyond ASCII
  // Bytes that read back unchanged (ASCII, and characters GBK holds) are
  // copied a whole span at a time, from `span` up to the next character that
  // reads back as another; most texts are one span.
  std::string out;
  const unsigned char* span = begin;
  const unsigned char* p = AsciiRunEnd(begin, end);
  while (p < end && *p != 0) {  // the text ends at its first NUL
    if (!map) map = RepertoireTable::Get().data();
    const unsigned char* start = p;
    bool valid = false;
    const char32_t cp = DecodeSequence(p, end, valid);
    const char32_t back = cp < 0x10000 ? static_cast<char32_t>(map[cp]) : U'?';
    if (!valid || back != cp) {
      if (out.empty()) out.reserve(utf8.size());
      out.append(reinterpret_cast<const char*>(span), static_cast<size_t>(start - span));
      AppendUtf8(out, back);
      span = p;
    }
    p = AsciiRunEnd(p, end);
  }
  if (span == begin) return std::string(utf8.data(), static_cast<size_t>(p - begin));
  out.append(reinterpret_cast<const char*>(span), static_cast<size_t>(p - span));
  return out;
}

}  // namespace vb
