// JSON object: one JSON document, read and changed by path.
//
// The main-force cost job parses the data-centre response with `Parse`,
// counts or lists its records (`GetCount`, `Keys`) and reads the fields of
// each record in one go with `GetMemberTextsInto` ("[0]" and Code,
// ZLCB20R, ...), the same texts `GetText` gives through paths such as
// "['600000'].Code" or "[0].ZLCB20R". The wider set of
// operations (numbers, sub-objects, arrays, changes, serialisation) serves
// any other caller.
// Paths, storage, failures and copies are told at the class.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

// `JsonObject::TypeOf` codes, also taken by `ResetAs`.
enum JsonType : int {
  kJsonNull = 0,     // null, or a missing member
  kJsonNumber = 2,
  kJsonObject = 4,
  kJsonArray = 5,
  kJsonString = 6,
  kJsonOther = -1,   // true, false, or a path that cannot be followed
};

// Optional arguments; a field left empty takes its default.
struct JsonTextArgs {        // GetText
  std::optional<bool> asJson;  // default false: true gives the value's JSON text
};
struct JsonValueArgs {       // SetText, SetArrayItem, SetRoot
  std::optional<bool> raw;     // default false: the value text is a string; true: JSON ({} when empty)
};
struct JsonPathArgs {        // GetCount, GetArrayItemObject, Keys, TypeOf
  std::optional<std::string> path;  // default empty: the root
};
struct JsonAddArgs {         // AddArrayItem
  std::optional<std::string> path;  // default empty: the root
  std::optional<bool> raw;          // as in JsonValueArgs
};
struct JsonItemTextArgs {    // GetArrayItemText
  std::optional<std::string> path;  // default empty: the root
  std::optional<bool> asJson;       // as in JsonTextArgs
};

// Paths are member-access suffixes: segments are a member name after a dot
// (list, data.total), a quoted key in brackets (['600000'], ["name"]) or an
// index in brackets ([0]); the first segment may leave out its dot. A key in
// brackets on an array selects the element whose index it spells, so ['0']
// is the first element. An empty path names the root. A path whose last
// segment names nothing in an existing object or array is missing; a path
// that runs through a missing or scalar value cannot be followed. Every
// operation takes both forms.
//
// The document is a native tree; outside text is only ever parsed as JSON
// data, never run. A parsed array (the data-centre answer: a hundred
// thousand records) is first kept as its text, checked whole: reads through
// one of its elements parse that element alone, so the records never stand
// in memory as a tree beside their text, and a read of plain members (a
// string without escapes, a number) takes their text straight from there;
// any other use builds the tree. Members keep the order in which they were
// parsed or added. Texts in and out are UTF-8; texts read back pass through the GBK
// repertoire, so characters GBK lacks read back as "?". Numbers read back as
// their shortest decimal text that reads back the same (85, 12.5, -0.35).
//
// Nothing is reported: a path that names nothing makes reads return their
// empty value (empty text, 0, false, an empty list) and changes do nothing.
// No exception leaves the object.
//
// Copying gives a second handle on the same document: both see each other's
// changes. `GetObject` and `GetArrayItemObject` return independent deep
// copies.
class JsonObject {
 public:
  JsonObject();  // the document is {}
  ~JsonObject();
  JsonObject(const JsonObject& other);  // a second handle on the same document
  JsonObject& operator=(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(JsonObject&& other) noexcept;

  // The document becomes {}.
  void Init();

  // Replaces the document by the value the text holds. True when that value
  // is neither null nor missing; a text that is not JSON leaves null.
  bool Parse(std::string_view jsonText);
  // The same with a text the object takes over: an array keeps that very
  // text, with no copy of it.
  bool ParseTaken(std::string&& jsonText);

  // Compact JSON text of the whole document.
  std::string ToJson() const;

  // Sets the member at path to the value text as a string, or, raw, to the
  // JSON value it holds.
  void SetText(std::string_view path, std::string_view value, const JsonValueArgs& args = {});
  // Sets the member at path to the JSON value the text holds.
  void SetJson(std::string_view path, std::string_view jsonText);
  void SetNumber(std::string_view path, double number);

  // The member as a number: a number, or a string that spells one; else 0.
  double GetNumber(std::string_view path) const;
  // The member's compact JSON text; empty when missing.
  std::string GetJsonText(std::string_view path) const;
  // The member as text: a string as it is, a number as its decimal text,
  // true/false as "true"/"false", an object or array as its JSON text;
  // empty for null, missing and unfollowable. With asJson, the JSON text.
  std::string GetText(std::string_view path, const JsonTextArgs& args = {}) const;
  // GetText's text into `text`, whose room is used again: a reader of many
  // members keeps one buffer for each and allocates nothing per read.
  void GetTextInto(std::string_view path, std::string& text) const;
  // The texts of several members of the object at `path`, as GetTextInto
  // gives them: texts[i] is member names[i] (plain names: letters, digits,
  // "_"). An element of a parsed array is looked at once for all of them.
  void GetMemberTextsInto(std::string_view path, std::span<const std::string_view> names,
                          std::span<std::string> texts) const;
  // A new object holding a deep copy of the member (null when missing).
  JsonObject GetObject(std::string_view path) const;
  // Members of the object, or elements of the array, at path; else 0.
  int GetCount(const JsonPathArgs& args = {}) const;

  // Appends the value (a string, or raw, JSON) to the array at path; a target
  // that is not an array is first replaced by an empty one (a missing member
  // of an existing object or array is thereby created).
  void AddArrayItem(std::string_view value, const JsonAddArgs& args = {});
  // A new object holding a deep copy of element `index` of the array at path.
  JsonObject GetArrayItemObject(int index, const JsonPathArgs& args = {}) const;
  // Element `index` of the array at path, rendered as `GetText` renders.
  std::string GetArrayItemText(int index, const JsonItemTextArgs& args = {}) const;
  // Sets element `index` of the root array; an index at or past the end
  // grows the array with nulls.
  void SetArrayItem(int index, std::string_view value, const JsonValueArgs& args = {});
  // Removes element `index` of the root array; a negative index counts from
  // the end (-1 is the last element).
  void RemoveArrayItem(int index);
  // Removes the member at path; an array element leaves a null hole.
  void DeleteMember(std::string_view path);

  // kJsonNull or kJsonObject: the document becomes {}; kJsonArray: [];
  // any other code: no change.
  void ResetAs(int typeCode);
  // The document becomes the value text as a string, or, raw, its JSON value.
  void SetRoot(std::string_view value, const JsonValueArgs& args = {});
  // True when the member at path is present and not null.
  bool Exists(std::string_view path) const;
  // Fills `names` with the member names of the object at path, or "0", "1",
  // ... for an array; returns how many. Empty and 0 for anything else.
  int Keys(std::vector<std::string>& names, const JsonPathArgs& args = {}) const;
  // The JsonType code of the value at path.
  int TypeOf(const JsonPathArgs& args = {}) const;
  // The document becomes {}.
  void Clear();

  struct Document;  // the tree and its lookup cache

 private:
  explicit JsonObject(std::shared_ptr<Document> document);

  std::shared_ptr<Document> doc_;  // shared with copies; never null
};

}  // namespace vb
