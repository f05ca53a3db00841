#include "web/json_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vb {
namespace {

using Names = std::vector<std::string>;

// Lists the keys of the document, or of the value at `path`. The vector starts with a stale entry,
// so the result is right only if Keys replaces the contents instead of appending; the returned
// count must also equal the number of names delivered.
Names KeysOf(const JsonObject& json, std::string path = "") {
  Names names = {"left over"};
  const int count = json.Keys(names, {.path = path});
  EXPECT_EQ(count, static_cast<int>(names.size()));
  return names;
}

// A data-centre response of two records.
constexpr std::string_view kRecords =
    R"([{"Code":"600000","TotalScore":85,"JGCYD":0.4538,"JGCYDType":"中度控盘","ZLCB":10.12,"ZLCB20R":10,"ZLCB60R":-0.35},)"
    R"({"Code":"000001","TotalScore":72.5,"JGCYD":0.12345,"JGCYDType":"轻度控盘","ZLCB":7.125,"ZLCB20R":8,"ZLCB60R":9.5}])";

// An array is addressed like an object whose member names are its indexes, so Keys lists "0" and
// "1", and both `['1']` and `[1]` reach the second record. A missing member and a missing element
// both read as empty text.
TEST(JsonObjectJobs, RecordsByKeyAndMember) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(kRecords));
  EXPECT_EQ(KeysOf(json), (Names{"0", "1"}));
  EXPECT_EQ(json.GetText("['1'].Code"), "000001");
  EXPECT_EQ(json.GetText("['0'].TotalScore"), "85");
  EXPECT_EQ(json.GetText("['0'].JGCYD"), "0.4538");
  EXPECT_EQ(json.GetText("['0'].JGCYDType"), "中度控盘");
  EXPECT_EQ(json.GetText("['0'].ZLCB60R"), "-0.35");
  EXPECT_EQ(json.GetText("['1'].TotalScore"), "72.5");
  EXPECT_EQ(json.GetText("[1].ZLCB"), "7.125");
  EXPECT_EQ(json.GetText("['1'].Missing"), "");
  EXPECT_EQ(json.GetText("['7'].Code"), "");
  EXPECT_EQ(json.GetNumber("['1'].JGCYD"), 0.12345);
}

// A parsed array is read from its text until something needs its tree:
// every read gives what the same read of the built tree gives, through
// repeated and escaped names, nested values, strings with escapes and
// characters GBK lacks, elements that are no objects, and paths that name
// nothing or cannot be followed; a change builds the tree and is kept.
TEST(JsonObject, ArraysReadFromTheirTextAsFromTheTree) {
  const std::string text =
      R"([{"Code":"600000","n":1,"n":"last"},)"
      R"({"s":"a\"b\\c\u4e2d\ud83d\ude00","deep":{"x":[1,{"y":2.5}]},"e":[],"big":18446744073709551615},)"
      R"([10,20,{"z":true}], "plain", 12.50, null, {}, {"Code":"plain","Co\u0064e":"escaped name"} ])";
  // Besides plain reads, the paths step below a string, use an index past the end, and use `'01'`
  // and `'-1'`, which are names that no element has.
  const char* paths[] = {"['0'].Code", "['0'].n",       "[0].n",         "['0']['Code']", "['0'].Missing",
                         "['1'].s",    "['1'].deep",    "['1'].deep.x",  "['1'].deep.x[1].y", "['1'].e",
                         "['1'].big",  "['2']",         "['2'][2].z",    "['2'].length", "['3']",
                         "['3'].x",    "['4']",         "['5'].x",       "['6'].x",      "['7'].Code",
                         "['x'].Code", "['0'].Code.x", "[0]",           "['01'].Code",   "['-1'].Code",
                         "[7]",        "['8'].Code"};
  // Only `tree` is serialised before the comparisons. Calling ToJson on `kept` ahead of the loop
  // would make both objects read from a built tree, and the comparison would prove nothing.
  JsonObject kept, tree;
  ASSERT_TRUE(kept.Parse(text));
  ASSERT_TRUE(tree.Parse(text));
  tree.ToJson();  // builds the tree
  EXPECT_EQ(kept.GetCount(), tree.GetCount());
  EXPECT_EQ(KeysOf(kept), KeysOf(tree));
  // Plain text alone cannot tell a null, a missing value and an unfollowable path apart, since
  // each reads as empty. The JSON text, type code, existence and number are compared as well to
  // catch such differences.
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(kept.GetText(path), tree.GetText(path));
    EXPECT_EQ(kept.GetText(path, {.asJson = true}), tree.GetText(path, {.asJson = true}));
    EXPECT_EQ(kept.TypeOf({.path = path}), tree.TypeOf({.path = path}));
    EXPECT_EQ(kept.Exists(path), tree.Exists(path));
    EXPECT_EQ(kept.GetNumber(path), tree.GetNumber(path));
  }
  EXPECT_EQ(kept.GetText("['0'].n"), "last");
  EXPECT_EQ(kept.GetText("['7'].Code"), "escaped name");
  // The first change to `kept`: the new value must show, while an untouched nested value and the
  // element count stay as they were.
  kept.SetText("['0'].Code", "changed");
  EXPECT_EQ(kept.GetText("['0'].Code"), "changed");
  EXPECT_EQ(kept.GetText("['1'].deep.x[1].y"), "2.5");
  EXPECT_EQ(kept.GetCount(), 8);
}

// The members of a record read in one go (or one by one into a buffer)
// give what GetText gives on the built tree, through every form of number
// literal, strings with escapes and characters GBK lacks, values that are
// no scalars, repeated and missing names, and elements that are no objects
// or whose names hold escapes. Buffers that held text before are emptied.
TEST(JsonObject, MembersReadInOneGoAsOneByOne) {
  const std::string text =
      R"([{"a":1E5,"b":-0,"c":0.1,"d":12.50,"e":1e-7,"f":123456789012345678901,"g":-5,"h":123456789012345678},)"
      R"({"a":"plain 中文","b":"esc\"aped\u4e2d","c":"\ud83d\ude00 lacks","d":true,"e":null,"f":{"x":1},"g":[2],"h":1},)"
      R"({"a":"first","a":"last","b":-1.5e300,"c":0,"d":-0.0,"e":9007199254740993},)"
      R"([1,2], "text", {"\u0061":"escaped name","b":2}, {}])";
  const std::vector<std::string_view> names = {"a", "b", "c", "d", "e", "f", "g", "h", "missing"};
  JsonObject kept, tree;
  ASSERT_TRUE(kept.Parse(text));
  ASSERT_TRUE(tree.Parse(text));
  tree.ToJson();  // builds the tree
  for (const std::string element : {"['0']", "['1']", "['2']", "['3']", "['4']", "['5']", "['6']", "['7']", "[2]"}) {
    SCOPED_TRACE(element);
    std::vector<std::string> texts(names.size(), "left over");
    kept.GetMemberTextsInto(element, names, texts);
    std::string one = "left over";
    for (size_t n = 0; n < names.size(); ++n) {
      const std::string path = element + "." + std::string(names[n]);
      SCOPED_TRACE(path);
      EXPECT_EQ(texts[n], tree.GetText(path));
      kept.GetTextInto(path, one);
      EXPECT_EQ(one, tree.GetText(path));
    }
  }
  std::vector<std::string> texts(2);
  kept.GetMemberTextsInto("['0']", std::vector<std::string_view>{"a", "h"}, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"100000", "123456789012345678"}));
  tree.GetMemberTextsInto("['2']", std::vector<std::string_view>{"a", "b"}, texts);  // the tree's own way
  EXPECT_EQ(texts, (std::vector<std::string>{"last", tree.GetText("['2'].b")}));
}

TEST(JsonObject, PathForms) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"600000":{"Code":"600000"},"name":"x","data":{"total":3702,"list":[{"x":1},{"x":2},{"x":3}]},)"
                         R"("a'b":"quoted","中文":"汉字","arr":[[10,20]]})"));
  // A bare number in brackets counts by value, so `arr[0][01]` reads element 1, which is 20. A
  // quoted index is a name, so `data.list['02']` finds nothing although `['2']` does. An unquoted
  // word in brackets, an empty step or trailing text makes the whole path unusable, and `length`
  // is not offered as a member.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"['600000'].Code", "600000"},
      {"[\"name\"]", "x"},
      {"name", "x"},
      {"data.total", "3702"},
      {"data.list[2].x", "3"},
      {"data.list['2'].x", "3"},
      {"data[\"list\"][ 0 ].x", "1"},
      {"['a\\'b']", "quoted"},
      {"[\"a'b\"]", "quoted"},
      {"中文", "汉字"},
      {"['\\u4e2d\\u6587']", "汉字"},
      {"arr[0][1]", "20"},
      {"arr[0][01]", "20"},
      // Nothing there, or no path at all.
      {"data.list[3].x", ""},
      {"data.list['02'].x", ""},
      {"data.list[-1].x", ""},
      {"a..b", ""},
      {".name", ""},
      {"[name]", ""},
      {"['name]", ""},
      {"name;x", ""},
      {"name.length", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(json.GetText(path), expected) << path;
  EXPECT_EQ(json.GetCount({.path = "data.list"}), 3);
  EXPECT_EQ(KeysOf(json, "data"), (Names{"total", "list"}));
  EXPECT_EQ(KeysOf(json, "[\"data\"].list"), (Names{"0", "1", "2"}));
}

// A path whose last step is missing gives kJsonNull, the same code as a stored null. A step below
// a missing value, a null or a string gives kJsonOther, as does a malformed path. Booleans share
// kJsonOther, so that code alone does not prove that a path failed.
TEST(JsonObject, TypeCodes) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"n":1.5,"i":3,"s":"t","o":{},"a":[],"z":null,"t":true,"f":false})"));
  const std::vector<std::pair<std::string, int>> cases = {
      {"", kJsonObject}, {"n", kJsonNumber}, {"i", kJsonNumber}, {"s", kJsonString},  {"o", kJsonObject},
      {"a", kJsonArray}, {"z", kJsonNull},   {"t", kJsonOther},  {"f", kJsonOther},   {"missing", kJsonNull},
      {"o.missing", kJsonNull}, {"a[0]", kJsonNull}, {"missing.below", kJsonOther}, {"s.below", kJsonOther},
      {"z.below", kJsonOther}, {"a..", kJsonOther},
  };
  for (const auto& [path, code] : cases) EXPECT_EQ(json.TypeOf({.path = path}), code) << path;
  EXPECT_TRUE(json.Exists("s"));
  // Exists is false for a stored null too, so it cannot tell one from an absent member; the member
  // still counts among the eight below.
  EXPECT_FALSE(json.Exists("z"));
  EXPECT_FALSE(json.Exists("missing"));
  EXPECT_EQ(json.GetCount(), 8);
  EXPECT_EQ(json.GetCount({.path = "s"}), 0);
  EXPECT_EQ(json.GetText("t"), "true");
  EXPECT_EQ(json.GetText("z"), "");
  EXPECT_EQ(json.GetText("o"), "{}");
}

// A new object holds `{}`, while a failed Parse leaves null and drops what was there before.
// Parsing the text `null` also returns false, so a false result means "no usable value", not
// strictly "bad syntax".
TEST(JsonObject, ParseFailureLeavesNull) {
  JsonObject json;
  EXPECT_EQ(json.ToJson(), "{}");
  EXPECT_EQ(json.TypeOf(), kJsonObject);
  EXPECT_FALSE(json.Parse("null"));
  EXPECT_EQ(json.TypeOf(), kJsonNull);
  // Gives the first failing Parse real records to discard. The later bad texts start from the null
  // that the one before left behind.
  ASSERT_TRUE(json.Parse(kRecords));
  for (const char* bad : {"", "{", "[1,]", "{'a':1}", "{a:1}", "[1] x", "\"\xFF\"", "// c\n1", "NaN"}) {
    EXPECT_FALSE(json.Parse(bad)) << bad;
    EXPECT_EQ(json.ToJson(), "null") << bad;
    EXPECT_EQ(json.TypeOf(), kJsonNull);
    EXPECT_EQ(json.GetText("['0'].Code"), "");
    EXPECT_EQ(json.GetCount(), 0);
    EXPECT_EQ(KeysOf(json), Names{});
    EXPECT_EQ(json.GetNumber("x"), 0);
  }
  EXPECT_TRUE(json.Parse(" \r\n[1] "));
  // A bare string is accepted as a whole document, and the empty path addresses the root value
  // itself.
  EXPECT_TRUE(json.Parse("\"text\""));
  EXPECT_EQ(json.GetText(""), "text");
}

TEST(JsonObject, ParseReadsStrictJson) {
  struct Case {
    std::string text;
    std::string json;  // ToJson afterwards; empty: not JSON
  };
  // A leading byte order mark is skipped and a lone surrogate becomes U+FFFD. Numbers too large
  // for a double are written as null, and ones too small become 0. The strings with an explicit
  // length hold a NUL: what stands before it must be complete JSON, so `[1]` passes and `[1,`
  // fails.
  const std::vector<Case> cases = {
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {"\xEF\xBB\xBF[1]", "[1]"},
      {R"(["\/\"\\\b\f\n\r\t\u0041\u4e2D"])", R"(["/\"\\\b\f\n\r\tA中"])"},
      {R"(["\ud800x","\udc00"])", R"(["\ufffdx","\ufffd"])"},
      {"[1e400,-1e400,1e-400]", "[null,null,0]"},
      {"[0,-0,0.5e1,1E+2,-12.25e-1]", "[0,0,5,100,-1.225]"},
      {"[true,false,null]", "[true,false,null]"},
      {"[01]", ""},      {"[-]", ""},        {"[1.]", ""},         {"[.5]", ""},       {"[+1]", ""},
      {"[1e]", ""},      {"[\"\x01\"]", ""}, {"[\"\\x41\"]", ""}, {"[\"\\u12\"]", ""}, {"[tru]", ""},
      {"{\"a\" 1}", ""}, {"{\"a\":1,}", ""}, {"[1 2]", ""},       {"\"open", ""},      {"[\"\xC0\x80\"]", ""},
      // The text ends at its first NUL.
      {std::string("[1] \0 x", 7), "[1]"}, {std::string("12\0 3", 5), "12"}, {std::string("[1,\0 2]", 7), ""},
      {std::string("[\"a\0b\"]", 7), ""}, {std::string("\0[1]", 4), ""},
  };
  for (const Case& c : cases) {
    JsonObject json;
    EXPECT_EQ(json.Parse(c.text), !c.json.empty()) << c.text;
    EXPECT_EQ(json.ToJson(), c.json.empty() ? "null" : c.json) << c.text;
  }
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"([1e400,"\ud800x"])"));
  // The value was kept as infinity even though ToJson writes it as null, so text reads and
  // serialised output differ here. Likewise U+FFFD is written as an escape in JSON but reads as
  // "?".
  EXPECT_EQ(json.GetText("[0]"), "Infinity");
  EXPECT_EQ(json.GetText("[1]"), "?x");
}

// Nesting of 900 levels is accepted and 5000 refused, so the limit lies between them. The 100000
// unclosed brackets are bad JSON anyway; the point is that Parse returns instead of exhausting the
// stack. Brackets inside a string open no level.
TEST(JsonObject, DeepDocumentsAreRefused) {
  JsonObject json;
  EXPECT_TRUE(json.Parse(std::string(900, '[') + std::string(900, ']')));
  EXPECT_FALSE(json.Parse(std::string(5000, '[') + std::string(5000, ']')));
  EXPECT_FALSE(json.Parse(std::string(100000, '[')));
  EXPECT_TRUE(json.Parse(R"(["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["])"));
}

// Keys and ToJson follow the order of insertion, not of the alphabet: `aa` lands after `c`, and
// `x` after `y` within `c`. Deleting a name that is absent, or one below an absent parent, changes
// nothing.
TEST(JsonObject, MemberOrderAsParsedAndAdded) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"b":1,"a":2,"c":{"z":1,"y":2}})"));
  EXPECT_EQ(KeysOf(json), (Names{"b", "a", "c"}));
  json.SetText("aa", "new");
  json.SetNumber("c.x", 3);
  EXPECT_EQ(json.ToJson(), R"({"b":1,"a":2,"c":{"z":1,"y":2,"x":3},"aa":"new"})");
  json.DeleteMember("a");
  json.DeleteMember("nothing");
  json.DeleteMember("nothing.below");
  EXPECT_EQ(KeysOf(json), (Names{"b", "c", "aa"}));
}

// A name given twice keeps its first place and takes its last value, also
// when it first appears late in a large object (the reader changes its way of
// finding names as an object grows).
TEST(JsonObject, RepeatedMemberNamesKeepOnePlace) {
  for (int first : {1, 8, 33, 40}) {
    std::string text = "{";
    for (int i = 1; i <= 50; ++i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"m" + std::to_string(first) + "\":\"last\"}";
    JsonObject json;
    ASSERT_TRUE(json.Parse(text)) << first;
    const Names keys = KeysOf(json);
    EXPECT_EQ(keys.size(), 50u) << first;
    const std::string name = std::string("m").append(std::to_string(first));
    EXPECT_EQ(keys.at(first - 1), name);
    EXPECT_EQ(json.GetText(name), "last") << first;
  }
}

TEST(JsonObject, SerialisationEscapes) {
  JsonObject json;
  json.SetText("s", "q\" b\\ /\b\t\n\f\r\x01\x1f\x7f");
  EXPECT_EQ(json.GetJsonText("s"), R"("q\" b\\ /\b\t\n\f\r\u0001\u001f\u007f")");
  const std::vector<std::pair<std::string, std::string>> codes = {
      {"\u0080", "\\u0080"}, {"\u009f", "\\u009f"}, {"\u00ad", "\\u00ad"}, {"\u0600", "\\u0600"},
      {"\u0604", "\\u0604"}, {"\u070f", "\\u070f"}, {"\u17b4", "\\u17b4"}, {"\u17b5", "\\u17b5"},
      {"\u200c", "\\u200c"}, {"\u200f", "\\u200f"}, {"\u2028", "\\u2028"}, {"\u202f", "\\u202f"},
      {"\u2060", "\\u2060"}, {"\u206f", "\\u206f"}, {"\ufeff", "\\ufeff"}, {"\ufff0", "\\ufff0"},
      {"\uffff", "\\uffff"}, {"中文", "中文"},    {"\u00a0", "?"},      {"😀", "?"},
      {"\u0605", "?"},
  };
  for (const auto& [text, written] : codes) {
    json.SetText("s", text);
    EXPECT_EQ(json.GetJsonText("s"), "\"" + written + "\"") << written;
  }
  json.SetText("s", "x😀y");
  EXPECT_EQ(json.GetText("s"), "x?y");
  // Member names pass through the same reduction to GBK as values, so the emoji name turns into
  // "?".
  ASSERT_TRUE(json.Parse(R"({"\ud83d\ude00":"\u00e9\u4e2d"})"));
  EXPECT_EQ(KeysOf(json), Names{"?"});
  EXPECT_EQ(json.ToJson(), R"({"?":"é中"})");
}

TEST(JsonObject, NumbersAsText) {
  // Decimals are written in full down to 0.000001 and up to 1e20; 1e-7 and 1e21 switch to an
  // exponent. The 64-bit limits keep all their digits, which a double could not hold, and a
  // negative zero loses its sign.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"85", "85"},          {"12.5", "12.5"},    {"-0.35", "-0.35"},       {"1.0", "1"},
      {"-0", "0"},           {"-0.0", "0"},       {"1e2", "100"},           {"0.1", "0.1"},
      {"0.30000000000000004", "0.30000000000000004"}, {"123456789012", "123456789012"},
      {"1e21", "1e+21"},     {"1e20", "100000000000000000000"},             {"1.5e300", "1.5e+300"},
      {"0.000001", "0.000001"}, {"1e-7", "1e-7"},  {"-2.5e-8", "-2.5e-8"},   {"4711", "4711"},
      {"18446744073709551615", "18446744073709551615"}, {"-9223372036854775808", "-9223372036854775808"},
  };
  JsonObject json;
  for (const auto& [text, expected] : cases) {
    ASSERT_TRUE(json.Parse("{\"v\":" + text + "}")) << text;
    EXPECT_EQ(json.GetText("v"), expected) << text;
    EXPECT_EQ(json.ToJson(), "{\"v\":" + expected + "}") << text;
  }
  json.SetNumber("inf", INFINITY);
  json.SetNumber("nan", NAN);
  EXPECT_EQ(json.GetJsonText("inf"), "null");
  // `v` still holds the value of the last table row, so appending a row there changes this
  // expectation too.
  EXPECT_EQ(json.ToJson(), R"({"v":-9223372036854775808,"inf":null,"nan":null})");
}

TEST(JsonObject, NumbersOfValues) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"n":-2.5,"s":"12.5","p":" 7 ","h":"0x1A","e":"1e3","w":"12abc","x":"","t":true,"o":{}})"));
  // A string counts as a number only as a whole: surrounding spaces are ignored and hexadecimal is
  // read (0x1A is 26), but "12abc" gives 0 rather than 12.
  const std::vector<std::pair<std::string, double>> cases = {
      {"n", -2.5}, {"s", 12.5}, {"p", 7}, {"h", 26}, {"e", 1000}, {"w", 0}, {"x", 0}, {"t", 1}, {"o", 0}, {"missing", 0},
  };
  for (const auto& [path, value] : cases) EXPECT_EQ(json.GetNumber(path), value) << path;
}

TEST(JsonObject, Changes) {
  JsonObject json;
  json.SetText("a", "1");
  json.SetText("b", "[1,2]", {.raw = true});
  // An empty raw text is stored as an empty object, not as an empty string or null.
  json.SetText("c", "", {.raw = true});
  json.SetText("d", "{bad", {.raw = true});  // not JSON: no change
  json.SetJson("e", R"({"k":"v"})");
  json.SetText("e.k2", "v2");
  json.SetText("missing.below", "x");  // cannot be followed: no change
  json.SetText("a.below", "x");
  json.SetText("b[3]", "x");  // grows the array, the gap reads as null
  EXPECT_EQ(json.ToJson(), R"({"a":"1","b":[1,2,null,"x"],"c":{},"e":{"k":"v","k2":"v2"}})");

  json.AddArrayItem("x", {.path = "a"});  // a string becomes a one-element array
  // Adding to the absent `f` creates the array, since its parent is the root. For `no.parent` the
  // parent itself is absent, so nothing may be created, which the Exists check further down
  // confirms.
  json.AddArrayItem("{\"r\":1}", {.path = "f", .raw = true});
  json.AddArrayItem("y", {.path = "f"});
  json.AddArrayItem("z", {.path = "no.parent"});
  EXPECT_EQ(json.GetJsonText("a"), R"(["x"])");
  EXPECT_EQ(json.GetJsonText("f"), R"([{"r":1},"y"])");
  EXPECT_EQ(json.GetArrayItemText(1, {.path = "f"}), "y");
  EXPECT_EQ(json.GetArrayItemText(0, {.path = "f", .asJson = true}), R"({"r":1})");
  EXPECT_EQ(json.GetArrayItemText(5, {.path = "f"}), "");
  EXPECT_FALSE(json.Exists("no"));

  json.DeleteMember("b[1]");  // an array keeps its length: a hole, written as null
  EXPECT_EQ(json.GetJsonText("b"), R"([1,null,null,"x"])");

  json.ResetAs(kJsonArray);
  EXPECT_EQ(json.ToJson(), "[]");
  json.AddArrayItem("a");
  // Writing index 3 of a one-element array leaves holes at 1 and 2. The next call fills 1, hole 2
  // is written as null, and a negative index is ignored.
  json.SetArrayItem(3, "d");
  json.SetArrayItem(1, "[true]", {.raw = true});
  json.SetArrayItem(-1, "never");
  EXPECT_EQ(json.ToJson(), R"(["a",[true],null,"d"])");
  // Here -1 means the last item: "d" goes first, then "a" at index 0. Both 7 and -7 are out of
  // range for the two items left and must remove nothing.
  json.RemoveArrayItem(-1);
  json.RemoveArrayItem(0);
  json.RemoveArrayItem(7);
  json.RemoveArrayItem(-7);
  EXPECT_EQ(json.ToJson(), R"([[true],null])");
  EXPECT_EQ(json.GetCount(), 2);

  json.ResetAs(kJsonString);  // no change
  EXPECT_EQ(json.TypeOf(), kJsonArray);
  // Resetting to null gives an empty object, the same state as a new one.
  json.ResetAs(kJsonNull);
  EXPECT_EQ(json.ToJson(), "{}");
  json.SetRoot("plain");
  EXPECT_EQ(json.ToJson(), R"("plain")");
  json.SetRoot("[1,2,3]", {.raw = true});
  EXPECT_EQ(json.GetCount(), 3);
  json.SetRoot("[oops", {.raw = true});  // not JSON: no change
  EXPECT_EQ(json.GetCount(), 3);
  json.Clear();
  EXPECT_EQ(json.ToJson(), "{}");
  json.SetText("x", "1");
  json.Init();
  EXPECT_EQ(json.ToJson(), "{}");
}

TEST(JsonObject, CopiesShareDeepCopiesDoNot) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"list":[{"x":1},{"x":2}],"o":{"k":"v"}})"));
  JsonObject handle = json;
  handle.SetText("o.k", "changed");
  EXPECT_EQ(json.GetText("o.k"), "changed");

  // Unlike a plain copy, these two calls return separate documents, so the writes below must not
  // reach `json`. Array items are counted from 0 here.
  JsonObject object = json.GetObject("o");
  JsonObject item = json.GetArrayItemObject(1, {.path = "list"});
  EXPECT_EQ(item.GetText("x"), "2");
  object.SetText("k", "own");
  item.SetNumber("x", 9);
  EXPECT_EQ(json.GetText("o.k"), "changed");
  EXPECT_EQ(json.GetText("list[1].x"), "2");
  EXPECT_EQ(object.ToJson(), R"({"k":"own"})");
  EXPECT_EQ(json.GetObject("missing").TypeOf(), kJsonNull);
  EXPECT_EQ(json.GetArrayItemObject(5, {.path = "list"}).TypeOf(), kJsonNull);

  // Parse replaces the document for every handle.
  ASSERT_FALSE(handle.Parse("{"));
  EXPECT_EQ(json.ToJson(), "null");
}

// Names and values that look like script statements must stay plain data, in the document and in
// paths. A path with a statement attached cannot be followed, so reading it gives empty text and
// writing through it adds no member.
TEST(JsonObject, OutsideTextIsData) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a'];da.x=(1);//":"\");da={};(\"","b":"1+1"})"));
  EXPECT_EQ(KeysOf(json), (Names{"a'];da.x=(1);//", "b"}));
  EXPECT_EQ(json.GetText("['a\\'];da.x=(1);//']"), "\");da={};(\"");
  EXPECT_EQ(json.GetText("b"), "1+1");
  EXPECT_EQ(json.GetText("b;da.x"), "");
  json.SetText("b);da.y=(2", "x");
  EXPECT_EQ(json.GetCount(), 2);
  EXPECT_FALSE(json.Exists("x"));
}

TEST(JsonObject, LargeObjectsStayRightAcrossChanges) {
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  JsonObject json;
  ASSERT_TRUE(json.Parse(text));
  // Reads before changing anything, so that a lookup which remembered positions would be caught
  // out: once k0 is deleted, the later members each move up by one. One deletion and one addition
  // bring the count back to 200.
  EXPECT_EQ(json.GetText("k150"), "150");
  json.DeleteMember("k0");
  json.SetText("k150", "changed");
  json.SetText("k200", "new");
  EXPECT_EQ(json.GetText("k150"), "changed");
  EXPECT_EQ(json.GetText("k199"), "199");
  EXPECT_EQ(json.GetText("k200"), "new");
  EXPECT_EQ(json.GetText("k0"), "");
  EXPECT_EQ(json.GetCount(), 200);
  JsonObject handle = json;
  handle.DeleteMember("k1");
  EXPECT_EQ(json.GetText("k1"), "");
  EXPECT_EQ(json.GetText("k2"), "2");
}

}  // namespace
}  // namespace vb
