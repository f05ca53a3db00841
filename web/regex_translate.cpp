#include "web/regex_translate.h"

#include <windows.h>

#include <array>
#include <utility>
#include <vector>

namespace vb {
namespace {

using CharRange = std::pair<wchar_t, wchar_t>;  // inclusive
using CharSet = std::vector<CharRange>;         // the sets below are sorted and apart

constexpr wchar_t kLastChar = 0xFFFF;

// The ECMAScript sets of the class escapes.
const CharSet kDigits = {{L'0', L'9'}};
const CharSet kWordChars = {{L'0', L'9'}, {L'A', L'Z'}, {L'_', L'_'}, {L'a', L'z'}};
// White space and line terminators: tab, line feed, vertical tab, form feed,
// carriage return, space, no-break space, the space separators of Unicode,
// the line and paragraph separators, the byte order mark.
const CharSet kSpaces = {{0x09, 0x0D}, {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680},
                         {0x180E, 0x180E}, {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
                         {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};

CharSet Complement(const CharSet& set) {
  CharSet out;
  wchar_t next = 0;  // first character not yet covered
  bool done = false;
  for (const auto& [lo, hi] : set) {
    if (lo > next) out.push_back({next, static_cast<wchar_t>(lo - 1)});
    if (hi == kLastChar) {
      done = true;
      break;
    }
    next = static_cast<wchar_t>(hi + 1);
  }
  if (!done) out.push_back({next, kLastChar});
  return out;
}

bool IsAsciiAlnum(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

void AppendHex(std::wstring& out, wchar_t c) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  out += L"\\x{";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int digit = (c >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      out += kHex[digit];
      started = true;
    }
  }
  out += L'}';
}

// Matches nothing: the pattern named a character no subject holds.
constexpr std::wstring_view kNothing = L"[^\\x{0}-\\x{FFFF}]";

// A character outside brackets: Boost's metacharacters are escaped, controls
// and the units from the surrogates up are written by their code, every
// other character stands as it is.
void AppendLiteral(std::wstring& out, wchar_t c) {
  if (c == kEngineCarriageReturn || c == kEngineFormFeed) {
    out += kNothing;
    return;
  }
  c = ToEngineChar(c);
  switch (c) {
    case L'.': case L'[': case L']': case L'{': case L'}': case L'(': case L')':
    case L'\\': case L'*': case L'+': case L'?': case L'|': case L'^': case L'$':
      out += L'\\';
      out += c;
      return;
    default:
      if (c < 0x20 || c == 0x7F || c >= 0xD800) {
        AppendHex(out, c);
      } else {
        out += c;
      }
  }
}

// The engine's form of a set of characters: carriage return and form feed
// are matched through their stand-ins, and the stand-ins themselves (which
// no subject holds) are left out.
CharSet EngineSet(const CharSet& set) {
  CharSet out;
  bool carriageReturn = false, formFeed = false;
  for (const auto& [lo, hi] : set) {
    carriageReturn |= lo <= L'\r' && hi >= L'\r';
    formFeed |= lo <= L'\f' && hi >= L'\f';
    if (hi < kEngineCarriageReturn || lo > kEngineFormFeed) {
      out.push_back({lo, hi});
      continue;
    }
    if (lo < kEngineCarriageReturn) out.push_back({lo, static_cast<wchar_t>(kEngineCarriageReturn - 1)});
    if (hi > kEngineFormFeed) out.push_back({static_cast<wchar_t>(kEngineFormFeed + 1), hi});
  }
  if (carriageReturn) out.push_back({kEngineCarriageReturn, kEngineCarriageReturn});
  if (formFeed) out.push_back({kEngineFormFeed, kEngineFormFeed});
  return out;
}

// A character inside brackets: ASCII letters and digits and the characters
// of the scripts (Chinese among them) stand as they are, everything else is
// written by its code.
void AppendSetChar(std::wstring& out, wchar_t c) {
  if (IsAsciiAlnum(c) || (c > 0xFF && c < 0xD800)) {
    out += c;
  } else {
    AppendHex(out, c);
  }
}

// Ignoring case: the set of the folded forms of the members, as ranges whose
// ends are their own folded forms (so the engine, folding the ends, keeps
// them). A character that is not its own folded form is never compared with
// a set, so such characters may fill the gaps between runs.
CharSet FoldClosed(const CharSet& set) {
  const wchar_t* fold = ScriptCaseFold();
  std::vector<bool> folded(0x10000);
  for (const auto& [lo, hi] : set) {
    for (unsigned c = lo; c <= hi; ++c) folded[static_cast<unsigned short>(fold[c])] = true;
  }
  CharSet out;
  int start = -1, last = -1;
  for (unsigned c = 0; c <= kLastChar; ++c) {
    if (fold[c] != static_cast<wchar_t>(c)) continue;
    if (folded[c]) {
      if (start < 0) start = static_cast<int>(c);
      last = static_cast<int>(c);
    } else if (start >= 0) {
      out.push_back({static_cast<wchar_t>(start), static_cast<wchar_t>(last)});
      start = -1;
    }
  }
  if (start >= 0) out.push_back({static_cast<wchar_t>(start), static_cast<wchar_t>(last)});
  return out;
}

void AppendSetBody(std::wstring& out, const CharSet& set, bool ignoreCase) {
  for (const auto& [lo, hi] : EngineSet(ignoreCase ? FoldClosed(set) : set)) {
    AppendSetChar(out, lo);
    if (hi != lo) {
      out += L'-';
      AppendSetChar(out, hi);
    }
  }
}

std::wstring BracketOf(const CharSet& set, bool ignoreCase) {
  std::wstring out = L"[";
  AppendSetBody(out, set, ignoreCase);
  out += L']';
  return out;
}

// One element of a bracket expression: a character, or the set of a class
// escape.
struct ClassAtom {
  wchar_t c = 0;
  const CharSet* set = nullptr;  // not owned; non-null for \d \w \s and their negations
};

class Translator {
 public:
  Translator(std::wstring_view pattern, bool multiline, bool ignoreCase)
      : p_(pattern), multiline_(multiline), ignoreCase_(ignoreCase) {}

  std::optional<std::wstring> Run() {
    groupCount_ = CountGroups();
    while (i_ < p_.size()) {
      if (!Step()) return std::nullopt;
    }
    if (depth_ != 0) return std::nullopt;
    return std::move(out_);
  }

 private:
  bool AtEnd() const { return i_ >= p_.size(); }
  wchar_t Peek(size_t ahead = 0) const { return i_ + ahead < p_.size() ? p_[i_ + ahead] : 0; }

  // Capturing groups of the whole pattern, for telling back-references from
  // octal escapes before the groups they name are reached.
  int CountGroups() const {
    int count = 0;
    for (size_t k = 0; k < p_.size(); ++k) {
      const wchar_t c = p_[k];
      if (c == L'\\') {
        ++k;
      } else if (c == L'[') {
        for (++k; k < p_.size() && p_[k] != L']'; ++k) {
          if (p_[k] == L'\\') ++k;
        }
      } else if (c == L'(' && (k + 1 >= p_.size() || p_[k + 1] != L'?')) {
        ++count;
      }
    }
    return count;
  }

  bool Step() {
    const wchar_t c = p_[i_];
    switch (c) {
      case L'\\':
        ++i_;
        return Escape();
      case L'(':
        return OpenGroup();
      case L')':
        if (depth_ == 0) return false;
        --depth_;
        ++i_;
        out_ += L')';
        canQuantify_ = true;
        return true;
      case L'|':
        ++i_;
        out_ += L'|';
        canQuantify_ = false;
        return true;
      case L'*': case L'+': case L'?':
        ++i_;
        return Quantifier(std::wstring(1, c));
      case L'{': {
        std::wstring bounds;
        switch (BraceQuantifier(bounds)) {
          case Brace::kQuantifier: return Quantifier(bounds);
          case Brace::kInvalid: return false;
          case Brace::kLiteral: break;
        }
        ++i_;
        AppendLiteral(out_, c);
        canQuantify_ = true;
        return true;
      }
      case L'^':
        ++i_;
        // Multiline: at the start or after a line feed.
        out_ += multiline_ ? L"(?<![^\\x{A}])" : L"\\A";
        canQuantify_ = false;
        return true;
      case L'$':
        ++i_;
        // Multiline: at the end or before a line feed.
        out_ += multiline_ ? L"(?![^\\x{A}])" : L"\\z";
        canQuantify_ = false;
        return true;
      case L'.':
        ++i_;
        out_ += L'.';  // compiled with no_mod_s: stops at line feeds
        canQuantify_ = true;
        return true;
      case L'[':
        ++i_;
        return Bracket();
      default:
        ++i_;
        AppendLiteral(out_, c);
        canQuantify_ = true;
        return true;
    }
  }

  bool OpenGroup() {
    ++i_;
    if (Peek() == L'?') {
      const wchar_t kind = Peek(1);
      if (kind != L':' && kind != L'=' && kind != L'!') return false;
      i_ += 2;
      out_ += L"(?";
      out_ += kind;
    } else {
      ++opened_;
      out_ += L'(';
    }
    ++depth_;
    canQuantify_ = false;
    return true;
  }

  // `quantifier` has been read; a "?" after it makes it lazy. A quantifier
  // must follow something it can repeat, and nothing may repeat it again.
  bool Quantifier(const std::wstring& quantifier) {
    if (!canQuantify_) return false;
    out_ += quantifier;
    if (Peek() == L'?') {
      ++i_;
      out_ += L'?';
    }
    canQuantify_ = false;
    return true;
  }

  enum class Brace { kLiteral, kQuantifier, kInvalid };

  // {n}, {n,} or {n,m} at the current position: consumes it and writes its
  // Boost form. Anything else is a plain "{" and is left alone; bounds out
  // of order are a syntax error.
  Brace BraceQuantifier(std::wstring& bounds) {
    size_t k = i_ + 1;
    auto digits = [&](long long& value) {
      const size_t start = k;
      value = 0;
      while (k < p_.size() && IsDigit(p_[k])) {
        if (value < 1000000000) value = value * 10 + (p_[k] - L'0');
        ++k;
      }
      return k > start;
    };
    long long low = 0, high = -1;
    if (!digits(low)) return Brace::kLiteral;
    bool open = false;
    if (k < p_.size() && p_[k] == L',') {
      ++k;
      if (!digits(high)) open = true;
    } else {
      high = low;
    }
    if (k >= p_.size() || p_[k] != L'}') return Brace::kLiteral;
    if (low >= 1000000000 || high >= 1000000000) return Brace::kInvalid;
    if (!open && high < low) return Brace::kInvalid;
    bounds = L"{" + std::to_wstring(low) + (open ? L"," : (high == low ? L"" : L"," + std::to_wstring(high))) + L"}";
    i_ = k + 1;
    return Brace::kQuantifier;
  }

  // Octal digits (at most three, value at most 0377) from the current
  // position; the first one is known to be there.
  wchar_t Octal() {
    int value = 0;
    for (int n = 0; n < 3 && Peek() >= L'0' && Peek() <= L'7'; ++n) {
      const int next = value * 8 + (Peek() - L'0');
      if (next > 0377) break;
      value = next;
      ++i_;
    }
    return static_cast<wchar_t>(value);
  }

  // The character of a character escape whose letter is at the current
  // position (the backslash has been read). Unknown letters stand for
  // themselves, as do malformed \x, \u and \c escapes.
  wchar_t CharacterEscape() {
    const wchar_t c = p_[i_++];
    switch (c) {
      case L'f': return 0x0C;
      case L'n': return 0x0A;
      case L'r': return 0x0D;
      case L't': return 0x09;
      case L'v': return 0x0B;
      case L'c': {
        const wchar_t letter = Peek();
        if ((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')) {
          ++i_;
          return static_cast<wchar_t>(letter % 32);
        }
        --i_;  // "\c" without a letter is a backslash and a "c"
        return L'\\';
      }
      case L'x':
      case L'u': {
        const int count = c == L'x' ? 2 : 4;
        int value = 0;
        for (int n = 0; n < count; ++n) {
          const int digit = HexValue(Peek(n));
          if (digit < 0) return c;
          value = value * 16 + digit;
        }
        i_ += count;
        return static_cast<wchar_t>(value);
      }
      default:
        if (c >= L'0' && c <= L'7') {
          --i_;
          return Octal();
        }
        return c;  // identity escape, also \8 and \9
    }
  }

  bool Escape() {
    if (AtEnd()) return false;  // a trailing backslash
    const wchar_t c = p_[i_];
    switch (c) {
      case L'd': case L'D': case L'w': case L'W': case L's': case L'S':
        ++i_;
        out_ += BracketOf(ClassEscapeSet(c), ignoreCase_);
        canQuantify_ = true;
        return true;
      case L'b':
      case L'B': {
        ++i_;
        const std::wstring w = BracketOf(kWordChars, ignoreCase_);
        const std::wstring before = L"(?<=" + w + L")", notBefore = L"(?<!" + w + L")";
        const std::wstring after = L"(?=" + w + L")", notAfter = L"(?!" + w + L")";
        out_ += c == L'b' ? L"(?:" + before + notAfter + L"|" + notBefore + after + L")"
                          : L"(?:" + before + after + L"|" + notBefore + notAfter + L")";
        canQuantify_ = false;
        return true;
      }
      default:
        break;
    }
    if (c >= L'1' && c <= L'9') {
      // A back-reference by its longest number (two digits at most) that
      // names a group; else a legacy octal escape or a plain digit.
      int number = c - L'0';
      size_t length = 1;
      if (IsDigit(Peek(1)) && number * 10 + (Peek(1) - L'0') <= groupCount_) {
        number = number * 10 + (Peek(1) - L'0');
        length = 2;
      }
      if (number <= groupCount_) {
        i_ += length;
        if (number > opened_) {
          out_ += L"(?:)";  // names a group still to come: matches the empty text
        } else {
          const std::wstring n = std::to_wstring(number);
          out_ += L"(?(" + n + L")\\g{" + n + L"})";  // empty while the group captured nothing
        }
        canQuantify_ = true;
        return true;
      }
    }
    AppendLiteral(out_, CharacterEscape());
    canQuantify_ = true;
    return true;
  }

  static const CharSet& ClassEscapeSet(wchar_t letter) {
    static const CharSet kNotDigits = Complement(kDigits);
    static const CharSet kNotWordChars = Complement(kWordChars);
    static const CharSet kNotSpaces = Complement(kSpaces);
    switch (letter) {
      case L'd': return kDigits;
      case L'D': return kNotDigits;
      case L'w': return kWordChars;
      case L'W': return kNotWordChars;
      case L's': return kSpaces;
      default: return kNotSpaces;
    }
  }

  // One element inside brackets; false at the end of the pattern.
  bool ReadClassAtom(ClassAtom& atom) {
    if (AtEnd()) return false;
    const wchar_t c = p_[i_++];
    atom = {};
    if (c != L'\\') {
      atom.c = c;
      return true;
    }
    if (AtEnd()) return false;
    const wchar_t e = p_[i_];
    switch (e) {
      case L'd': case L'D': case L'w': case L'W': case L's': case L'S':
        ++i_;
        atom.set = &ClassEscapeSet(e);
        return true;
      case L'b':
        ++i_;
        atom.c = 0x08;  // backspace inside brackets
        return true;
      default:
        atom.c = CharacterEscape();
        return true;
    }
  }

  bool Bracket() {
    bool negated = false;
    if (Peek() == L'^') {
      negated = true;
      ++i_;
    }
    if (AtEnd()) return false;
    if (Peek() == L']') {
      ++i_;
      // [] matches nothing, [^] any character.
      if (negated) {
        out_ += L"[\\x{0}-\\x{FFFF}]";
      } else {
        out_ += kNothing;
      }
      canQuantify_ = true;
      return true;
    }
    CharSet items;
    auto add = [&](const ClassAtom& atom) {
      if (atom.set) {
        items.insert(items.end(), atom.set->begin(), atom.set->end());
      } else {
        items.push_back({atom.c, atom.c});
      }
    };
    for (;;) {
      if (AtEnd()) return false;
      if (Peek() == L']') {
        ++i_;
        break;
      }
      ClassAtom first;
      if (!ReadClassAtom(first)) return false;
      if (Peek() == L'-' && i_ + 1 < p_.size() && p_[i_ + 1] != L']') {
        ++i_;
        ClassAtom last;
        if (!ReadClassAtom(last)) return false;
        if (first.set || last.set) {
          // A class escape cannot end a range: the "-" is a plain character.
          add(first);
          items.push_back({L'-', L'-'});
          add(last);
        } else {
          if (last.c < first.c) return false;
          items.push_back({first.c, last.c});
        }
      } else {
        add(first);
      }
    }
    std::wstring body;
    AppendSetBody(body, items, ignoreCase_);
    out_ += negated ? L"[^" : L"[";
    out_ += body;
    out_ += L']';
    canQuantify_ = true;
    return true;
  }

  std::wstring_view p_;
  bool multiline_ = true;
  bool ignoreCase_ = true;
  size_t i_ = 0;            // read position in p_
  int groupCount_ = 0;      // capturing groups of the whole pattern
  int opened_ = 0;          // capturing groups opened so far
  int depth_ = 0;           // groups open at the read position
  bool canQuantify_ = false;  // the last element can take a quantifier
  std::wstring out_;
};

}  // namespace

const wchar_t* ScriptCaseFold() {
  struct Table {
    Table() {
      for (size_t c = 0; c < fold.size(); ++c) fold[c] = static_cast<wchar_t>(c);
      std::array<wchar_t, 0x10000> upper{};
      const int size = static_cast<int>(upper.size());
      if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, fold.data(), size, upper.data(), size) != size) {
        for (wchar_t c = L'a'; c <= L'z'; ++c) fold[c] = static_cast<wchar_t>(c - L'a' + L'A');
        return;
      }
      for (size_t c = 0; c < fold.size(); ++c) {
        const bool ontoAscii = c >= 0x80 && upper[c] < 0x80;
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        if (!ontoAscii && !surrogate) fold[c] = upper[c];
      }
    }
    std::array<wchar_t, 0x10000> fold{};
  };
  static const Table table;
  return table.fold.data();
}

std::optional<std::wstring> TranslatePattern(std::wstring_view pattern, bool multiline, bool ignoreCase) {
  return Translator(pattern, multiline, ignoreCase).Run();
}

}  // namespace vb
