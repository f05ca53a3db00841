#include "web/json_parse.h"

#include <charconv>
#include <cstdlib>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.h"

namespace vb {
namespace {

using Json = nlohmann::ordered_json;

// Objects with more members than this find repeated names through a map.
constexpr size_t kLinearNameCheck = 32;

class Parser {
 public:
  using Members = std::vector<std::pair<std::string, Json>>;

  // Member lists by depth; a deque, so growing it leaves the lists of the
  // objects still open where they are. Kept from one text to the next by a
  // JsonReader.
  using Scratch = std::deque<Members>;

  Parser(std::string_view text, int maxDepth, Scratch& scratch)
      : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth), scratch_(scratch) {}

  std::optional<Json> Run() {
    Begin();
    Json root;
    if (!Value(root) || !Ended()) return std::nullopt;
    return root;
  }

  // The text checked whole as one array, building nothing: where each of
  // its elements lies.
  std::optional<std::vector<JsonSpan>> ScanArray() {
    const char* const base = p_;
    Begin();
    if (p_ >= end_ || *p_ != '[' || ++depth_ > maxDepth_) return std::nullopt;
    ++p_;
    std::vector<JsonSpan> spans;
    SkipSpace();
    bool closed = p_ < end_ && *p_ == ']';
    if (closed) ++p_;
    while (!closed) {
      const char* start = p_;
      if (!Skip()) return std::nullopt;
      spans.push_back({.offset = static_cast<size_t>(start - base), .length = static_cast<size_t>(p_ - start)});
      if (!ListGoesOn(']', closed)) return std::nullopt;
    }
    if (!Ended()) return std::nullopt;
    return spans;
  }

  // The members of the object the text holds, as they lie in it (offsets
  // from the text's start). False for anything but an object, and for a
  // member name that holds an escape.
  bool ScanMembers(std::vector<JsonMemberSpan>& members) {
    const char* const base = p_;
    members.clear();
    SkipSpace();
    if (p_ >= end_ || *p_ != '{') return false;
    ++p_;
    SkipSpace();
    bool closed = p_ < end_ && *p_ == '}';
    if (closed) ++p_;
    while (!closed) {
      if (p_ >= end_ || *p_ != '"') return false;
      const char* name = ++p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ >= end_ || *p_ != '"') return false;
      const std::string_view nameText(name, static_cast<size_t>(p_ - name));
      ++p_;
      SkipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      SkipSpace();
      const char* value = p_;
      if (!Skip()) return false;
      members.push_back({.name = nameText,
                         .value = {.offset = static_cast<size_t>(value - base), .length = static_cast<size_t>(p_ - value)}});
      if (!ListGoesOn('}', closed)) return false;
    }
    return true;
  }

 private:
  // A leading UTF-8 byte order mark and white space are skipped.
  void Begin() {
    if (end_ - p_ >= 3 && p_[0] == '\xEF' && p_[1] == '\xBB' && p_[2] == '\xBF') p_ += 3;
    SkipSpace();
  }

  // After the value: only white space up to the end. The text ends at its
  // first NUL; a NUL anywhere inside the value leaves it unfinished, exactly
  // as cutting the text there would.
  bool Ended() {
    SkipSpace();
    return p_ == end_ || *p_ == '\0';
  }

  // After a member or element: a comma goes on to the next one, `close`
  // ends the list (`closed`); anything else is no JSON.
  bool ListGoesOn(char close, bool& closed) {
    SkipSpace();
    if (p_ < end_ && *p_ == ',') {
      ++p_;
      SkipSpace();
      return true;
    }
    if (p_ < end_ && *p_ == close) {
      ++p_;
      closed = true;
      return true;
    }
    return false;
  }

  // Moves past one value, checking it as Value reads it but keeping
  // nothing.
  bool Skip() {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{':
      case '[': {
        const char close = *p_ == '{' ? '}' : ']';
        if (++depth_ > maxDepth_) return false;
        ++p_;
        SkipSpace();
        bool closed = p_ < end_ && *p_ == close;
        if (closed) ++p_;
        while (!closed) {
          if (close == '}') {
            Discard name;
            if (p_ >= end_ || *p_ != '"' || !String(name)) return false;
            SkipSpace();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
          }
          if (!Skip() || !ListGoesOn(close, closed)) return false;
        }
        --depth_;
        return true;
      }
      case '"': {
        Discard text;
        return String(text);
      }
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: {
        bool integer = false;
        return NumberSyntax(integer);
      }
    }
  }

  // A string sink that keeps nothing, for Skip.
  struct Discard {
    void append(const char*, size_t) {}
    void operator+=(char) {}
  };
  static void AppendCodePoint(std::string& out, char32_t cp) { AppendUtf8(out, cp); }
  static void AppendCodePoint(Discard&, char32_t) {}

  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool Value(Json& out) {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{': return Object(out);
      case '[': return Array(out);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        out = true;
        return Literal("true");
      case 'f':
        out = false;
        return Literal("false");
      case 'n':
        out = nullptr;
        return Literal("null");
      default: return Number(out);
    }
  }

  // Members are read straight into a scratch list of the object's depth and
  // moved into the object at its end, so each object allocates its list
  // once.
  bool Object(Json& out) {
    if (++depth_ > maxDepth_) return false;
    ++p_;  // {
    if (scratch_.size() < static_cast<size_t>(depth_)) scratch_.resize(static_cast<size_t>(depth_));
    Members& members = scratch_[static_cast<size_t>(depth_ - 1)];
    members.clear();
    std::unordered_map<std::string, size_t> names;  // filled once the object grows large
    SkipSpace();
    bool closed = p_ < end_ && *p_ == '}';
    if (closed) ++p_;
    while (!closed) {
      if (p_ >= end_ || *p_ != '"') return false;
      // Values nested in this one use the lists of deeper levels, so the
      // member stays where it is while its value is read.
      auto& member = members.emplace_back();
      if (!String(member.first)) return false;
      SkipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      SkipSpace();
      if (!Value(member.second)) return false;
      // A repeated name keeps its first place and takes the last value.
      const size_t last = members.size() - 1;
      size_t at = last;
      if (last < kLinearNameCheck) {
        for (size_t k = 0; k < last; ++k) {
          if (members[k].first == member.first) {
            at = k;
            break;
          }
        }
      } else {
        if (names.empty()) {
          for (size_t k = 0; k < last; ++k) names.emplace(members[k].first, k);
        }
        const auto [found, added] = names.emplace(member.first, last);
        if (!added) at = found->second;
      }
      if (at != last) {
        members[at].second = std::move(member.second);
        members.pop_back();
      }
      if (!ListGoesOn('}', closed)) return false;
    }
    out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    object.reserve(members.size());
    for (auto& [name, value] : members) object.emplace_back(std::move(name), std::move(value));
    members.clear();
    --depth_;
    return true;
  }

  bool Array(Json& out) {
    if (++depth_ > maxDepth_) return false;
    ++p_;  // [
    out = Json::array();
    auto& elements = out.get_ref<Json::array_t&>();
    SkipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      --depth_;
      return true;
    }
    for (bool closed = false; !closed;) {
      elements.emplace_back();
      if (!Value(elements.back()) || !ListGoesOn(']', closed)) return false;
    }
    --depth_;
    return true;
  }

  // Length of the valid UTF-8 sequence at p_ (lead byte 0x80 or above), or 0.
  size_t Utf8Length() const {
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    const size_t left = static_cast<size_t>(end_ - p_);
    const unsigned b = s[0];
    size_t need = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    if (left < need || s[1] < lo || s[1] > hi) return 0;
    for (size_t k = 2; k < need; ++k) {
      if (s[k] < 0x80 || s[k] > 0xBF) return 0;
    }
    return need;
  }

  bool Hex4(unsigned& value) {
    if (end_ - p_ < 4) return false;
    const auto res = std::from_chars(p_, p_ + 4, value, 16);
    if (res.ptr != p_ + 4) return false;
    p_ += 4;
    return true;
  }

  // `out` is a std::string, or a Discard to check the string only.
  template <typename Out>
  bool String(Out& out) {
    ++p_;  // opening quote
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      out.append(run, static_cast<size_t>(p_ - run));
      if (p_ >= end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const size_t n = Utf8Length();
        if (n == 0) return false;
        out.append(p_, n);
        p_ += n;
        continue;
      }
      // A backslash escape.
      if (++p_ >= end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!Hex4(unit)) return false;
          char32_t cp = unit;
          if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* back = p_;
            p_ += 2;
            unsigned low = 0;
            if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else {
              p_ = back;  // not a pair: the second escape stands on its own
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate
          AppendCodePoint(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  // Moves past -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?; false when
  // no number stands there. `integer`: it has no fraction and no exponent.
  bool NumberSyntax(bool& integer) {
    auto digits = [&] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      digits();
    }
    integer = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (digits() == 0) return false;
      integer = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (digits() == 0) return false;
      integer = false;
    }
    return true;
  }

  bool Number(Json& out) {
    const char* start = p_;
    bool integer = false;
    if (!NumberSyntax(integer)) return false;
    if (integer) {
      if (*start == '-') {
        std::int64_t v = 0;
        const auto res = std::from_chars(start, p_, v);
        if (res.ec == std::errc() && res.ptr == p_) {
          out = v;
          return true;
        }
      } else {
        std::uint64_t v = 0;
        const auto res = std::from_chars(start, p_, v);
        if (res.ec == std::errc() && res.ptr == p_) {
          if (v <= static_cast<std::uint64_t>(INT64_MAX)) {
            out = static_cast<std::int64_t>(v);
          } else {
            out = v;
          }
          return true;
        }
      }
    }
    double d = 0;
    const auto res = std::from_chars(start, p_, d);
    if (res.ec == std::errc::result_out_of_range) {
      // Too large or too small for a double: infinity or zero, as strtod
      // (in the "C" locale the program runs in) reads it.
      d = std::strtod(std::string(start, p_).c_str(), nullptr);
    } else if (res.ec != std::errc() || res.ptr != p_) {
      return false;
    }
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
  int maxDepth_;
  int depth_ = 0;
  Scratch& scratch_;
};

}  // namespace

struct JsonReader::Scratch {
  Parser::Scratch lists;
};

JsonReader::JsonReader() : scratch_(std::make_unique<Scratch>()) {}
JsonReader::~JsonReader() = default;

std::optional<nlohmann::ordered_json> JsonReader::Parse(std::string_view text, int maxDepth) {
  try {
    return Parser(text, maxDepth, scratch_->lists).Run();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<nlohmann::ordered_json> ParseJson(std::string_view text, int maxDepth) {
  return JsonReader().Parse(text, maxDepth);
}

bool ScanJsonMembers(std::string_view text, int maxDepth, std::vector<JsonMemberSpan>& members) {
  try {
    Parser::Scratch unused;
    return Parser(text, maxDepth, unused).ScanMembers(members);
  } catch (...) {
    return false;
  }
}

namespace {

// The end of the string whose opening quote is at `p` (just past its
// closing quote), in text known to be JSON.
const char* PastString(const char* p, const char* end) {
  for (++p; p < end; ++p) {
    if (*p == '\\') ++p;
    else if (*p == '"') return p + 1;
  }
  return end;
}

// The end of the value that starts at `p`, in text known to be JSON.
const char* PastValue(const char* p, const char* end) {
  if (p >= end) return end;
  if (*p == '"') return PastString(p, end);
  if (*p == '{' || *p == '[') {
    int depth = 0;
    while (p < end) {
      const char c = *p;
      if (c == '"') {
        p = PastString(p, end);
        continue;
      }
      ++p;
      if (c == '{' || c == '[') ++depth;
      else if ((c == '}' || c == ']') && --depth == 0) return p;
    }
    return end;
  }
  while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
  return p;
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool ScanCheckedJsonMembers(std::string_view text, std::vector<JsonMemberSpan>& members) {
  members.clear();
  const char* const base = text.data();
  const char* p = base;
  const char* const end = base + text.size();
  auto space = [&] {
    while (p < end && IsJsonSpace(*p)) ++p;
  };
  space();
  if (p >= end || *p != '{') return false;
  ++p;
  for (;;) {
    space();
    if (p >= end) return false;
    if (*p == '}') return true;
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p != '"') return false;
    const char* name = p + 1;
    const char* afterName = PastString(p, end);
    const std::string_view nameText(name, static_cast<size_t>(afterName - 1 - name));
    if (nameText.find('\\') != std::string_view::npos) return false;
    p = afterName;
    space();
    if (p >= end || *p != ':') return false;
    ++p;
    space();
    const char* value = p;
    p = PastValue(p, end);
    members.push_back({.name = nameText,
                       .value = {.offset = static_cast<size_t>(value - base), .length = static_cast<size_t>(p - value)}});
  }
}

std::optional<std::vector<JsonSpan>> ScanJsonArray(std::string_view text, int maxDepth) {
  try {
    Parser::Scratch unused;
    return Parser(text, maxDepth, unused).ScanArray();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace vb
