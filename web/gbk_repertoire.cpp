#include "web/gbk_repertoire.h"

#include <array>
#include <cstdint>

#include "base/gbk_codec.h"
#include "base/text.h"

namespace vb {
namespace {

// What each UTF-16 unit reads back as after a trip through GBK (the
// conversions of ToGbk and FromGbk): its GBK bytes read back through the
// decode table. Made once.
class RepertoireTable {
 public:
  static const RepertoireTable& Get() {
    static const RepertoireTable* const table = new RepertoireTable;
    return *table;
  }
  wchar_t operator[](wchar_t c) const { return map_[static_cast<unsigned short>(c)]; }
  const wchar_t* data() const { return map_.data(); }

 private:
  RepertoireTable() {
    const auto& encode = GbkEncodeTable();
    const GbkDecodeTable& decode = PlatformGbkDecodeTable();
    for (size_t c = 0; c < map_.size(); ++c) {
      const std::uint16_t code = encode[c];
      if (code < 0x100) {
        map_[c] = decode.single[code];
      } else {
        const wchar_t back = decode.pair[((code >> 8) - 0x80) << 8 | (code & 0xFF)];
        map_[c] = back ? back : L'?';
      }
    }
  }
  std::array<wchar_t, 0x10000> map_{};
};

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
    emit(DecodeUtf8Sequence(p, end, valid));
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

namespace {

// The text in the GBK repertoire into `out`, or nothing into `out` when
// every character reads back as itself: `kept` is then the length of the
// text up to its first NUL.
void Repertoire(std::string_view utf8, std::string& out, size_t& kept) {
  const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = begin + utf8.size();
  const wchar_t* map = nullptr;  // made on the first character beyond ASCII
  // Bytes that read back unchanged (ASCII, and characters GBK holds) are
  // copied a whole span at a time, from `span` up to the next character that
  // reads back as another; most texts are one span.
  out.clear();
  const unsigned char* span = begin;
  const unsigned char* p = AsciiRunEnd(begin, end);
  while (p < end && *p != 0) {  // the text ends at its first NUL
    if (!map) map = RepertoireTable::Get().data();
    const unsigned char* start = p;
    bool valid = false;
    const char32_t cp = DecodeUtf8Sequence(p, end, valid);
    const char32_t back = cp < 0x10000 ? static_cast<char32_t>(map[cp]) : U'?';
    if (!valid || back != cp) {
      if (out.empty()) out.reserve(utf8.size());
      out.append(reinterpret_cast<const char*>(span), static_cast<size_t>(start - span));
      AppendUtf8(out, back);
      span = p;
    }
    p = AsciiRunEnd(p, end);
  }
  kept = static_cast<size_t>(p - begin);
  if (span == begin) return;
  out.append(reinterpret_cast<const char*>(span), static_cast<size_t>(p - span));
}

}  // namespace

std::string ToGbkRepertoire(std::string_view utf8) {
  std::string out;
  size_t kept = 0;
  Repertoire(utf8, out, kept);
  return out.empty() ? std::string(utf8.substr(0, kept)) : out;
}

void ToGbkRepertoireInPlace(std::string& text) {
  std::string out;
  size_t kept = 0;
  Repertoire(text, out, kept);
  if (out.empty()) {
    text.resize(kept);
  } else {
    text = std::move(out);
  }
}

}  // namespace vb
