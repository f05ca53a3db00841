#include "web/json_object.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "base/text.h"
#include "web/gbk_repertoire.h"
#include "web/json_parse.h"

namespace vb {

using Json = nlohmann::ordered_json;

namespace {

// Deeper documents are refused: reading, copying and writing a document walk
// it recursively.
constexpr int kMaxDepth = 1000;
// SetText and SetArrayItem grow an array up to this length, no further.
constexpr size_t kMaxArrayGrowth = size_t{1} << 24;
// Objects with more members than this get a name index on first lookup.
constexpr size_t kIndexedObjectSize = 16;

// ---- Numbers as text --------------------------------------------------------

// The text of a finite, non-zero double of at most 15 significant digits
// from 1e-6 up to 1e15, else nothing: the fewest decimals that read back as
// the same double. Below 10^15 units of the last decimal, doubles lie closer
// together than those units, so exactly one decimal of that length reads
// back: the one the shortest digits spell. Data values are mostly such
// short decimals, and this costs a few multiplications.
std::optional<std::string> ShortDecimalText(double v) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr double kLimit = 1e15;
  const double magnitude = std::fabs(v);
  if (!(magnitude >= 1e-6 && magnitude < kLimit)) return std::nullopt;
  for (size_t decimals = 0; decimals < std::size(kPowersOfTen); ++decimals) {
    const double scaled = magnitude * kPowersOfTen[decimals];
    if (scaled >= kLimit) break;
    const auto units = static_cast<std::uint64_t>(scaled + 0.5);
    // Both sides are correctly rounded: the quotient is what reading the
    // decimal gives.
    if (static_cast<double>(units) / kPowersOfTen[decimals] != magnitude) continue;
    char digits[24];
    const size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
    std::string out;
    if (v < 0) out += '-';
    if (count > decimals) {
      out.append(digits, count - decimals);
    } else {
      out += '0';
    }
    if (decimals > 0) {
      out += '.';
      if (count < decimals) out.append(decimals - count, '0');
      out.append(digits + (count > decimals ? count - decimals : 0), std::min(count, decimals));
    }
    return out;
  }
  return std::nullopt;
}

// The shortest decimal text that reads back as the same double, laid out as
// script engines write numbers: plain decimals from 1e-6 up to 1e21, the
// exponent form outside.
std::string DoubleText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (v == 0) return "0";
  if (std::optional<std::string> text = ShortDecimalText(v)) return std::move(*text);
  char buf[64];
  // The shortest digits come out as a plain decimal whenever that is no
  // longer than the exponent form: then they are already the script text.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  if (std::find(buf, res.ptr, 'e') == res.ptr) return std::string(buf, res.ptr);
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));  // [-]d[.ddd]e(+|-)xx
  const bool negative = sci.front() == '-';
  const size_t e = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point
  std::string out = negative ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<size_t>(n));
    out += '.';
    out += digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 < 0 ? '-' : '+';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string NumberText(const Json& v) {
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return DoubleText(v.get<double>());
}

bool IsJsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The number a text spells as a whole (spaces around it allowed): decimal,
// with exponent, hexadecimal after "0x", or Infinity; 0 for anything else
// and for the empty text.
double NumberOfText(std::string_view s) {
  while (!s.empty() && IsJsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsJsSpace(s.back())) s.remove_suffix(1);
  if (s.empty()) return 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    std::uint64_t value = 0;
    const auto res = std::from_chars(s.data() + 2, s.data() + s.size(), value, 16);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() ? static_cast<double>(value) : 0;
  }
  bool negative = false;
  std::string_view body = s;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body == "Infinity") return negative ? -INFINITY : INFINITY;
  if (body.empty() || body.front() == '+' || body.front() == '-') return 0;
  double value = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return 0;
  return negative ? -value : value;
}

// ---- Serialisation ----------------------------------------------------------

// Characters written as \u escapes besides the controls: the invisible and
// formatting characters that script engines escape.
bool EscapedAsCode(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x604) || c == 0x70F ||
         c == 0x17B4 || c == 0x17B5 || (c >= 0x200C && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF);
}

void AppendQuoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out += static_cast<char>(b);
      ++p;
      continue;
    }
    // Strings in the document are valid UTF-8 (the parser checks them).
    char32_t c = b;
    int length = 1;
    if (b >= 0xF0 && end - p >= 4) {
      c = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      length = 4;
    } else if (b >= 0xE0 && end - p >= 3) {
      c = ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      length = 3;
    } else if (b >= 0xC0 && end - p >= 2) {
      c = ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      length = 2;
    }
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (EscapedAsCode(c)) {
          out += "\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        } else {
          out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        }
    }
    p += length;
  }
  out += '"';
}

void AppendJson(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : v.items()) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, name);
        out += ':';
        AppendJson(out, member);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : v) {
        if (!first) out += ',';
        first = false;
        AppendJson(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      AppendQuoted(out, v.get_ref<const Json::string_t&>());
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      out += NumberText(v);
      return;
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      out += std::isfinite(d) ? DoubleText(d) : "null";
      return;
    }
    default:
      out += "null";
      return;
  }
}

// Compact JSON text, in the GBK repertoire like every text read back.
std::string JsonText(const Json& v) {
  std::string out;
  AppendJson(out, v);
  return ToGbkRepertoire(out);
}

// ---- Parsing ----------------------------------------------------------------

// The JSON value of an outside text up to its first NUL, read as data only.
std::optional<Json> ParseValue(std::string_view text) { return ParseJson(text, kMaxDepth); }

// The value of a change: the text as a string, or, raw, its JSON value
// (an empty raw text stands for {}).
std::optional<Json> ValueOf(std::string_view text, bool raw) {
  if (!raw) return Json(std::string(text));
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  return ParseValue(text);
}

// ---- Paths ------------------------------------------------------------------

// One step of a path: a member name (also an index written as a number,
// which names the member of that decimal text).
struct Step {
  std::string_view name;  // points into the path, or into `owned` when `ownsName`
  std::string owned;      // a name that is not in the path as written (escapes, "-5")
  bool ownsName = false;
};

// Characters that end a member name written after a dot: the path's own
// punctuation, quotes and spaces.
constexpr std::array<bool, 256> kNameEnds = [] {
  std::array<bool, 256> ends{};
  for (const char c : std::string_view(".[]'\" \t\n\r\v\f")) ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();

bool IsNameChar(char c) { return !kNameEnds[static_cast<unsigned char>(c)]; }

// A quoted key from the opening quote at `i`; handles the script escapes.
bool ReadQuotedKey(std::string_view path, size_t& i, Step& step) {
  const char quote = path[i++];
  const size_t start = i;
  bool escaped = false;
  for (; i < path.size() && path[i] != quote; ++i) {
    if (path[i] == '\\') {
      escaped = true;
      ++i;
    }
  }
  if (i >= path.size()) return false;
  const std::string_view raw = path.substr(start, i - start);
  ++i;  // the closing quote
  if (!escaped) {
    step.name = raw;
    return true;
  }
  std::string& out = step.owned;
  std::wstring units;  // \u escapes in a row, so surrogate pairs join up
  auto flush = [&] {
    out += ToAnsi(units);
    units.clear();
  };
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] != '\\' || k + 1 >= raw.size()) {
      flush();
      out += raw[k];
      continue;
    }
    const char e = raw[++k];
    if (e == 'x' || e == 'u') {
      const size_t count = e == 'x' ? 2 : 4;
      if (k + count >= raw.size()) return false;
      unsigned value = 0;
      const auto res = std::from_chars(raw.data() + k + 1, raw.data() + k + 1 + count, value, 16);
      if (res.ptr != raw.data() + k + 1 + count) return false;
      units += static_cast<wchar_t>(value);
      k += count;
      continue;
    }
    flush();
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '0': out += '\0'; break;
      default: out += e;
    }
  }
  flush();
  step.ownsName = true;
  return true;
}

// Reads the step of a path that starts at `i` (the first step when `first`)
// and moves `i` past it; false for text that is not a member access. Both
// forms: "a.b[0]['c']" and "[0].a".
bool ReadStep(std::string_view path, size_t& i, bool first, Step& step) {
  step.owned.clear();
  step.ownsName = false;
  if (path[i] == '[') {
    ++i;
    while (i < path.size() && IsJsSpace(path[i])) ++i;
    if (i >= path.size()) return false;
    if (path[i] == '\'' || path[i] == '"') {
      if (!ReadQuotedKey(path, i, step)) return false;
    } else {
      // A number: its decimal text names the member.
      const size_t start = i;
      if (path[i] == '-') ++i;
      while (i < path.size() && path[i] >= '0' && path[i] <= '9') ++i;
      std::string_view digits = path.substr(start, i - start);
      if (digits.empty() || digits == "-") return false;
      const bool negative = digits.front() == '-';
      if (negative) digits.remove_prefix(1);
      while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
      if (negative && digits != "0") {
        step.owned = "-";
        step.owned += digits;
        step.ownsName = true;
      } else {
        step.name = digits;
      }
    }
    while (i < path.size() && IsJsSpace(path[i])) ++i;
    if (i >= path.size() || path[i] != ']') return false;
    ++i;
  } else {
    if (!first) {
      if (path[i] != '.') return false;
      ++i;
    }
    const size_t start = i;
    while (i < path.size() && IsNameChar(path[i])) ++i;
    if (i == start) return false;
    step.name = path.substr(start, i - start);
  }
  if (step.ownsName) step.name = step.owned;
  return true;
}

// The array index a name spells: a canonical decimal below 2^32 - 1.
std::optional<size_t> ArrayIndex(std::string_view name) {
  if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto res = std::from_chars(name.data(), name.data() + name.size(), value);
  if (res.ec != std::errc() || res.ptr != name.data() + name.size() || value >= 0xFFFFFFFFull) return std::nullopt;
  return static_cast<size_t>(value);
}

// GetText's text of a value from its literal (checked JSON) when the
// literal is plain: a string without escapes (its bytes, in the GBK
// repertoire), an integer of at most 18 digits (its digits; "-0" is 0) or
// another number (the shortest decimal of its double). False otherwise.
bool PlainLiteralText(std::string_view literal, std::string& out) {
  if (literal.empty()) return false;
  if (literal.front() == '"') {
    if (literal.size() < 2 || literal.find('\\') != std::string_view::npos) return false;
    out.assign(literal.substr(1, literal.size() - 2));
    ToGbkRepertoireInPlace(out);
    return true;
  }
  if (literal.front() != '-' && (literal.front() < '0' || literal.front() > '9')) return false;
  const bool integer = literal.find_first_of(".eE") == std::string_view::npos;
  if (integer && literal.size() <= 18) {
    if (literal == "-0") out.assign("0");
    else out.assign(literal);
    return true;
  }
  double value = 0;
  const auto res = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  if (res.ec != std::errc() || res.ptr != literal.data() + literal.size()) return false;
  out = DoubleText(value);
  return true;
}

enum class Reach {
  kFound,    // the path names a value
  kMissing,  // its last step names nothing in an existing object or array
  kBroken,   // it runs through a missing or scalar value, or is no path
};

}  // namespace

struct JsonObject::Document {
  Json root = Json::object();  // the tree; a placeholder while the document is kept as text
  // Member index of large objects, by node; emptied by every change.
  std::unordered_map<const Json*, std::unordered_map<std::string_view, size_t>> index;

  // A parsed array may stay its text: `text` holds it (checked whole) and
  // `elements` where each element lies. Reads through an element parse that
  // element alone and keep it (`element`) for the reads that follow; any
  // other use builds the tree from the text first.
  bool kept = false;
  std::string text;
  std::vector<JsonSpan> elements;
  size_t elementIndex = SIZE_MAX;  // the element in `element`; SIZE_MAX: none
  Json element;
  JsonReader reader;  // parses the elements one after the other
  // A read of one member of an element (the cost job's "['12'].Code")
  // builds no tree of the element: its members are found where they lie,
  // and only the value read is parsed.
  size_t membersIndex = SIZE_MAX;  // the element in `members`; SIZE_MAX: none
  bool membersFound = false;       // that element is an object whose names hold no escape
  std::vector<JsonMemberSpan> members;  // offsets from the element's start
  Json member;                          // the value read last through `members`

  void Changed() { index.clear(); }

  // The document becomes `value` (a tree); the kept text goes.
  void Replace(Json value) {
    Changed();
    kept = false;
    text = std::string();
    elements = std::vector<JsonSpan>();
    elementIndex = SIZE_MAX;
    element = Json();
    membersIndex = SIZE_MAX;
    members.clear();
    member = Json();
    root = std::move(value);
  }

  // The document as a tree, built from the kept text when it is kept.
  Json& Tree() {
    if (kept) {
      std::optional<Json> tree = ParseJson(text, kMaxDepth);  // checked already: it parses
      Replace(tree ? std::move(*tree) : Json());
    }
    return root;
  }

  // Parses `jsonText`: an array is kept as its text, anything else becomes
  // the tree. False when it is no JSON.
  bool Parse(std::string jsonText) {
    Replace(nullptr);
    if (std::optional<std::vector<JsonSpan>> spans = ScanJsonArray(jsonText, kMaxDepth)) {
      text = std::move(jsonText);
      elements = std::move(*spans);
      kept = true;
      return true;
    }
    std::optional<Json> value = ParseJson(jsonText, kMaxDepth);
    if (!value) return false;
    root = std::move(*value);
    return !root.is_null();
  }

  // The member `name` of element k, read from the text when the element's
  // members can be found there: `reach` is then kFound (`value` the member)
  // or kMissing, and the answer true; false when the element must be built.
  bool ElementMember(size_t k, std::string_view name, Json*& value, Reach& reach) {
    const JsonSpan span = elements[k];
    const std::string_view elementText = std::string_view(text).substr(span.offset, span.length);
    if (membersIndex != k) {
      membersFound = ScanCheckedJsonMembers(elementText, members);  // the array was checked whole
      membersIndex = k;
    }
    if (!membersFound) return false;
    // A repeated name takes the last value, as the tree does.
    const JsonMemberSpan* found = nullptr;
    for (const JsonMemberSpan& m : members) {
      if (m.name == name) found = &m;
    }
    if (!found) {
      reach = Reach::kMissing;
      return true;
    }
    std::optional<Json> read = reader.Parse(elementText.substr(found->value.offset, found->value.length), kMaxDepth - 2);
    if (!read) return false;
    member = std::move(*read);
    value = &member;
    reach = Reach::kFound;
    return true;
  }

  // The text of a member read as `path` ("['12'].Code": one member of an
  // element of the kept array) as GetText gives it, taken from its literal
  // where that is plain: a string without escapes, or a number. False when
  // the path is not of that form or the value is not plain; nothing is
  // built either way.
  bool PlainMemberText(std::string_view path, std::string& out) {
    Step step;
    size_t i = 0;
    const JsonMemberSpan* found = nullptr;
    std::string_view elementText;
    if (!kept || !ReadStep(path, i, true, step)) return false;
    const std::optional<size_t> at = ArrayIndex(step.name);
    if (!at || i >= path.size() || !ReadStep(path, i, false, step) || i != path.size()) return false;
    return ElementMembers(*at, elementText) && (found = LastMember(step.name)) &&
           PlainLiteralText(elementText.substr(found->value.offset, found->value.length), out);
  }

  // `members` filled with those of element k of the kept array (and its
  // text in `elementText`); false when it is no object with plain names.
  bool ElementMembers(size_t k, std::string_view& elementText) {
    if (k >= elements.size()) return false;
    const JsonSpan span = elements[k];
    elementText = std::string_view(text).substr(span.offset, span.length);
    if (membersIndex != k) {
      membersFound = ScanCheckedJsonMembers(elementText, members);  // the array was checked whole
      membersIndex = k;
    }
    return membersFound;
  }

  // The member of that name in `members`; a repeated name takes the last
  // value, as the tree does.
  const JsonMemberSpan* LastMember(std::string_view name) const {
    const JsonMemberSpan* found = nullptr;
    for (const JsonMemberSpan& m : members) {
      if (m.name.size() == name.size() && m.name == name) found = &m;
    }
    return found;
  }

  // GetMemberTextsInto on an element of the kept array: true when `path`
  // names one ("['12']", "[12]") and every member is missing or plain.
  bool PlainMemberTexts(std::string_view path, std::span<const std::string_view> names, std::span<std::string> texts) {
    Step step;
    size_t i = 0;
    std::string_view elementText;
    if (!kept || path.empty() || !ReadStep(path, i, true, step) || i != path.size()) return false;
    const std::optional<size_t> at = ArrayIndex(step.name);
    if (!at || !ElementMembers(*at, elementText)) return false;
    for (size_t n = 0; n < names.size(); ++n) {
      texts[n].clear();
      const JsonMemberSpan* found = LastMember(names[n]);
      if (found && !PlainLiteralText(elementText.substr(found->value.offset, found->value.length), texts[n])) {
        return false;
      }
    }
    return true;
  }

  // Element k of the kept array, parsed.
  Json* Element(size_t k) {
    if (elementIndex != k) {
      Changed();  // the index may name members of the element read before
      const JsonSpan span = elements[k];
      std::optional<Json> value = reader.Parse(std::string_view(text).substr(span.offset, span.length), kMaxDepth - 1);
      element = value ? std::move(*value) : Json();
      elementIndex = k;
    }
    return &element;
  }

  // The member of an object by name.
  Json* Member(Json& object, std::string_view name) {
    auto& members = object.get_ref<Json::object_t&>();
    if (members.size() <= kIndexedObjectSize) {
      // Lengths and first characters settle almost every comparison.
      for (auto& [key, value] : members) {
        if (key.size() == name.size() && (name.empty() || key[0] == name[0]) && key == name) return &value;
      }
      return nullptr;
    }
    auto [entry, made] = index.try_emplace(&object);
    if (made) {
      entry->second.reserve(members.size());
      size_t k = 0;
      for (auto& member : members) entry->second.emplace(member.first, k++);  // first of equal names wins
    }
    const auto found = entry->second.find(name);
    return found == entry->second.end() ? nullptr : &(members.begin() + static_cast<std::ptrdiff_t>(found->second))->second;
  }

  // Follows a path. `parent` and `last` receive the container of the last
  // step and its name, for changes.
  Reach Resolve(std::string_view path, Json*& value, Json** parent = nullptr, std::string* last = nullptr) {
    // The path is read a step at a time as it is followed: a step that
    // names nothing ends the walk, and it was the last step only when the
    // path ends right after it.
    Step step;
    size_t i = 0;
    if (kept && (parent || path.empty())) Tree();  // a change, or the root itself
    value = &root;
    if (kept) {
      // The first step names an element of the kept array, or nothing.
      if (!ReadStep(path, i, true, step)) return Reach::kBroken;
      const std::optional<size_t> at = ArrayIndex(step.name);
      if (!at || *at >= elements.size()) return i == path.size() ? Reach::kMissing : Reach::kBroken;
      // One member of the element, and nothing after it.
      size_t j = i;
      Reach reach = Reach::kFound;
      if (i < path.size() && ReadStep(path, j, false, step) && j == path.size() &&
          ElementMember(*at, step.name, value, reach)) {
        return reach;
      }
      value = Element(*at);
    }
    while (i < path.size()) {
      if (!ReadStep(path, i, i == 0, step)) return Reach::kBroken;
      const bool final = i == path.size();
      const std::string_view name = step.name;
      Json* next = nullptr;
      if (value->is_object()) {
        next = Member(*value, name);
      } else if (value->is_array()) {
        const std::optional<size_t> at = ArrayIndex(name);
        if (at && *at < value->size()) next = &(*value)[*at];
      } else {
        return Reach::kBroken;
      }
      if (!next) {
        if (!final) return Reach::kBroken;
        if (parent) *parent = value;
        if (last) *last = name;
        return Reach::kMissing;
      }
      if (final) {
        if (parent) *parent = value;
        if (last) *last = name;
      }
      value = next;
    }
    return Reach::kFound;
  }

  const Json* Find(std::string_view path) {
    Json* value = nullptr;
    return Resolve(path, value) == Reach::kFound ? value : nullptr;
  }

  // The slot a change writes to: the value at path, or a new member of the
  // object (or new element of the array) that holds the last step. Null
  // when the path cannot be followed.
  Json* Slot(std::string_view path) {
    Json* value = nullptr;
    Json* parent = nullptr;
    std::string name;
    const Reach reach = Resolve(path, value, &parent, &name);
    if (reach == Reach::kFound) return value;
    if (reach == Reach::kBroken) return nullptr;
    Changed();
    if (parent->is_object()) {
      return &(*parent)[name];
    }
    const std::optional<size_t> at = ArrayIndex(name);
    if (!at || *at >= kMaxArrayGrowth) return nullptr;
    parent->get_ref<Json::array_t&>().resize(*at + 1);  // elements in the gap are null
    return &(*parent)[*at];
  }

  void Set(std::string_view path, std::optional<Json> value) {
    if (!value) return;
    if (Json* slot = Slot(path)) {
      Changed();
      *slot = std::move(*value);
    }
  }
};

namespace {

// Runs a read or change, turning any exception into the empty result.
template <typename R, typename F>
R Guarded(R fallback, F&& f) {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}

template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

// The value rendered as text, as GetText gives it.
std::string TextOfValue(const Json* v, bool asJson) {
  if (!v) return {};
  if (asJson) return JsonText(*v);
  switch (v->type()) {
    case Json::value_t::string: return ToGbkRepertoire(v->get_ref<const Json::string_t&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return NumberText(*v);
    case Json::value_t::boolean: return v->get<bool>() ? "true" : "false";
    case Json::value_t::object:
    case Json::value_t::array: return JsonText(*v);
    default: return {};
  }
}

std::string ItemPath(std::string_view path, int index) {
  return std::string(path) + "[" + std::to_string(index) + "]";
}

}  // namespace

JsonObject::JsonObject() : doc_(std::make_shared<Document>()) {}
JsonObject::JsonObject(std::shared_ptr<Document> document) : doc_(std::move(document)) {}
JsonObject::~JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
// A moved-from object keeps a handle on the document, so it stays usable.
JsonObject::JsonObject(JsonObject&& other) noexcept : doc_(other.doc_) {}
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
  doc_ = other.doc_;
  return *this;
}

void JsonObject::Init() { Clear(); }

bool JsonObject::Parse(std::string_view jsonText) {
  return Guarded(false, [&] { return ParseTaken(std::string(jsonText)); });
}

bool JsonObject::ParseTaken(std::string&& jsonText) {
  return Guarded(false, [&] {
    const bool parsed = doc_->Parse(std::move(jsonText));
    if (!parsed) doc_->Replace(nullptr);
    return parsed;
  });
}

std::string JsonObject::ToJson() const {
  return Guarded(std::string(), [&] { return JsonText(doc_->Tree()); });
}

void JsonObject::SetText(std::string_view path, std::string_view value, const JsonValueArgs& args) {
  Guarded([&] { doc_->Set(path, ValueOf(value, args.raw.value_or(false))); });
}

void JsonObject::SetJson(std::string_view path, std::string_view jsonText) {
  Guarded([&] { doc_->Set(path, ParseValue(jsonText)); });
}

void JsonObject::SetNumber(std::string_view path, double number) {
  Guarded([&] { doc_->Set(path, Json(number)); });
}

double JsonObject::GetNumber(std::string_view path) const {
  return Guarded(0.0, [&] {
    const Json* v = doc_->Find(path);
    if (!v) return 0.0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return NumberOfText(v->get_ref<const Json::string_t&>());
    if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
    return 0.0;
  });
}

std::string JsonObject::GetJsonText(std::string_view path) const {
  return Guarded(std::string(), [&] { return TextOfValue(doc_->Find(path), true); });
}

std::string JsonObject::GetText(std::string_view path, const JsonTextArgs& args) const {
  return Guarded(std::string(), [&] { return TextOfValue(doc_->Find(path), args.asJson.value_or(false)); });
}

void JsonObject::GetTextInto(std::string_view path, std::string& text) const {
  text.clear();
  Guarded([&] {
    if (doc_->PlainMemberText(path, text)) return;
    text.clear();
    const Json* v = doc_->Find(path);
    if (v && v->is_string()) {
      text.assign(v->get_ref<const Json::string_t&>());
      ToGbkRepertoireInPlace(text);
    } else if (v) {
      text = TextOfValue(v, false);
    }
  });
}

void JsonObject::GetMemberTextsInto(std::string_view path, std::span<const std::string_view> names,
                                    std::span<std::string> texts) const {
  if (texts.size() < names.size()) return;
  if (Guarded(false, [&] { return doc_->PlainMemberTexts(path, names, texts); })) return;
  std::string memberPath;
  for (size_t n = 0; n < names.size(); ++n) {
    memberPath.assign(path);
    if (!memberPath.empty()) memberPath += '.';
    memberPath += names[n];
    GetTextInto(memberPath, texts[n]);
  }
}

JsonObject JsonObject::GetObject(std::string_view path) const {
  auto copy = std::make_shared<Document>();
  Guarded([&] {
    const Json* v = doc_->Find(path);
    copy->root = v ? *v : Json();
  });
  return JsonObject(std::move(copy));
}

int JsonObject::GetCount(const JsonPathArgs& args) const {
  return Guarded(0, [&] {
    if (doc_->kept && args.path.value_or("").empty()) return static_cast<int>(doc_->elements.size());
    const Json* v = doc_->Find(args.path.value_or(""));
    return v && (v->is_object() || v->is_array()) ? static_cast<int>(v->size()) : 0;
  });
}

void JsonObject::AddArrayItem(std::string_view value, const JsonAddArgs& args) {
  Guarded([&] {
    std::optional<Json> item = ValueOf(value, args.raw.value_or(false));
    if (!item) return;
    Json* target = doc_->Slot(args.path.value_or(""));
    if (!target) return;
    doc_->Changed();
    if (!target->is_array()) *target = Json::array();
    target->push_back(std::move(*item));
  });
}

JsonObject JsonObject::GetArrayItemObject(int index, const JsonPathArgs& args) const {
  return GetObject(ItemPath(args.path.value_or(""), index));
}

std::string JsonObject::GetArrayItemText(int index, const JsonItemTextArgs& args) const {
  return GetText(ItemPath(args.path.value_or(""), index), {.asJson = args.asJson});
}

void JsonObject::SetArrayItem(int index, std::string_view value, const JsonValueArgs& args) {
  Guarded([&] {
    if (!doc_->Tree().is_array() || index < 0) return;
    doc_->Set(ItemPath("", index), ValueOf(value, args.raw.value_or(false)));
  });
}

void JsonObject::RemoveArrayItem(int index) {
  Guarded([&] {
    Json& root = doc_->Tree();
    if (!root.is_array()) return;
    const long long size = static_cast<long long>(root.size());
    const long long at = index < 0 ? size + index : index;
    if (at < 0 || at >= size) return;
    doc_->Changed();
    root.erase(static_cast<size_t>(at));
  });
}

void JsonObject::DeleteMember(std::string_view path) {
  Guarded([&] {
    Json* value = nullptr;
    Json* parent = nullptr;
    std::string name;
    if (path.empty() || doc_->Resolve(path, value, &parent, &name) != Reach::kFound) return;
    doc_->Changed();
    if (parent->is_object()) {
      parent->erase(name);
    } else {
      *value = nullptr;  // an array keeps its length: the element becomes a hole
    }
  });
}

void JsonObject::ResetAs(int typeCode) {
  Guarded([&] {
    if (typeCode == kJsonNull || typeCode == kJsonObject) {
      doc_->Replace(Json::object());
    } else if (typeCode == kJsonArray) {
      doc_->Replace(Json::array());
    }
  });
}

void JsonObject::SetRoot(std::string_view value, const JsonValueArgs& args) {
  Guarded([&] {
    std::optional<Json> root = ValueOf(value, args.raw.value_or(false));
    if (!root) return;
    doc_->Replace(std::move(*root));
  });
}

bool JsonObject::Exists(std::string_view path) const {
  return Guarded(false, [&] {
    const Json* v = doc_->Find(path);
    return v && !v->is_null();
  });
}

int JsonObject::Keys(std::vector<std::string>& names, const JsonPathArgs& args) const {
  names.clear();
  return Guarded(0, [&] {
    if (doc_->kept && args.path.value_or("").empty()) {
      names.reserve(doc_->elements.size());
      for (size_t k = 0; k < doc_->elements.size(); ++k) names.push_back(std::to_string(k));
      return static_cast<int>(names.size());
    }
    const Json* v = doc_->Find(args.path.value_or(""));
    if (v && v->is_object()) {
      names.reserve(v->size());
      for (const auto& member : v->get_ref<const Json::object_t&>()) names.push_back(ToGbkRepertoire(member.first));
    } else if (v && v->is_array()) {
      names.reserve(v->size());
      for (size_t k = 0; k < v->size(); ++k) names.push_back(std::to_string(k));
    }
    return static_cast<int>(names.size());
  });
}

int JsonObject::TypeOf(const JsonPathArgs& args) const {
  return Guarded(static_cast<int>(kJsonOther), [&]() -> int {
    if (doc_->kept && args.path.value_or("").empty()) return kJsonArray;  // no tree needed to tell
    Json* v = nullptr;
    switch (doc_->Resolve(args.path.value_or(""), v)) {
      case Reach::kMissing: return kJsonNull;
      case Reach::kBroken: return kJsonOther;
      case Reach::kFound: break;
    }
    switch (v->type()) {
      case Json::value_t::null: return kJsonNull;
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned:
      case Json::value_t::number_float: return kJsonNumber;
      case Json::value_t::object: return kJsonObject;
      case Json::value_t::array: return kJsonArray;
      case Json::value_t::string: return kJsonString;
      default: return kJsonOther;
    }
  });
}

void JsonObject::Clear() {
  Guarded([&] { doc_->Replace(Json::object()); });
}

}  // namespace vb
