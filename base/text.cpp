/*
 * Converts text between UTF-8, UTF-16 and GBK and strips the two kinds of space. UTF-8 to UTF-16
 * goes through the platform, UTF-16 to UTF-8 is encoded here one code point at a time, and GBK
 * goes through the codec's tables. The space helpers work on UTF-8 bytes and share IsSpaceAt as
 * their one test.
 */
#include "base/text.h"

#include "base/gbk_codec.h"

#include <windows.h>

namespace vb {
namespace {

// Two-pass conversion: ask for the length, then fill a buffer of it.
std::wstring MultiToWide(unsigned codePage, std::string_view bytes) {
  bytes = UpToNul(bytes);
  // MultiByteToWideChar rejects a length of zero, so empty text is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int need = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (need <= 0) return {};
  std::wstring out(static_cast<size_t>(need), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), need);
  return out;
}

}  // namespace

std::string_view UpToNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::wstring ToWide(std::string_view utf8) { return MultiToWide(CP_UTF8, utf8); }

// Written out rather than through WideCharToMultiByte: the regex object
// turns every match it hands back into UTF-8, thousands per page.
std::string ToAnsi(std::wstring_view wide) {
  if (const size_t nul = wide.find(L'\0'); nul != std::wstring_view::npos) wide = wide.substr(0, nul);
  std::string out;
  out.reserve(wide.size() + wide.size() / 2);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = static_cast<char16_t>(wide[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(wide[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a surrogate without its partner
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// The first byte's high bits tell the sequence length and each later byte carries six bits, so
// U+3000 becomes E3 80 80.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Both through the tables of gbk_codec.h, which hold the platform's answers
// for every character: one pass, no UTF-16 copy in between.
std::string ToGbk(std::string_view utf8) {
  std::string out;
  AppendGbk(out, utf8);
  return out;
}

std::string FromGbk(std::string_view gbk) {
  std::string out;
  AppendGbkAsUtf8(out, gbk);
  return out;
}

bool IsSpaceAt(std::string_view s, size_t at, size_t* length) {
  size_t n = 0;
  if (at < s.size() && s[at] == ' ') {
    n = 1;
  } else if (at + 2 < s.size() && static_cast<unsigned char>(s[at]) == 0xE3 &&
             static_cast<unsigned char>(s[at + 1]) == 0x80 && static_cast<unsigned char>(s[at + 2]) == 0x80) {
    n = 3;
  }
  if (length) *length = n;
  return n != 0;
}

// The result is a view into the caller's text, which must outlive it.
std::string_view TrimSpaces(std::string_view s) {
  size_t n = 0;
  while (IsSpaceAt(s, 0, &n)) s.remove_prefix(n);
  for (;;) {
    if (!s.empty() && s.back() == ' ') {
      s.remove_suffix(1);
    } else if (s.size() >= 3 && IsSpaceAt(s, s.size() - 3)) {
      // In valid UTF-8, E3 occurs only as a lead byte, so a match three bytes from the end is a
      // whole character and never the tail of another.
      s.remove_suffix(3);
    } else {
      break;
    }
  }
  return s;
}

std::string RemoveSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0, n = 0; i < s.size();) {
    if (IsSpaceAt(s, i, &n)) {
      i += n;
    } else {
      // Other characters are copied byte by byte; their continuation bytes are 0x80 to 0xBF and
      // cannot start a match.
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace vb
