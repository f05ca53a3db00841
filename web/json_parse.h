// JSON text -> document, for the JSON object.
//
// A strict reader of JSON (RFC 8259, as script engines' JSON.parse reads it)
// that builds an nlohmann ordered document directly: members in the order of
// the text (a repeated name keeps its first place and takes the last value),
// integers as integers, other numbers as doubles read exactly. It exists
// because the data-centre response holds a hundred thousand records and
// nlohmann's own parser, with its per-number strtod and member-by-member
// inserts, takes several times longer on it.
//
// Outside text is only read, never run. The text ends at its first NUL (the
// reader finds it on its way, with no pass of its own). A large array can
// also be checked without being built (`ScanJsonArray`), so the JSON object
// reads its elements from the text where it lies. Texts that are not
// JSON, strings that are not valid UTF-8, and documents nested deeper than
// `maxDepth` give nothing; a "\u" escape of a lone surrogate reads as U+FFFD;
// a leading UTF-8 byte order mark is skipped. No exception leaves it.
#pragma once

#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vb {

std::optional<nlohmann::ordered_json> ParseJson(std::string_view text, int maxDepth);

// ParseJson for many small texts in turn (the elements of a scanned array):
// the lists it reads members into stay allocated from one text to the next.
class JsonReader {
 public:
  JsonReader();
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  std::optional<nlohmann::ordered_json> Parse(std::string_view text, int maxDepth);

 private:
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;  // owned
};

// Where one element of an array lies in the text: byte offset and length.
struct JsonSpan {
  size_t offset = 0;
  size_t length = 0;
};

// The text checked whole, exactly as ParseJson checks it, when it is one
// array: the place of each of its elements, none of them built (each one's
// text is a JSON value that ParseJson reads with `maxDepth` - 1). Nothing
// when the text is no JSON or no array.
std::optional<std::vector<JsonSpan>> ScanJsonArray(std::string_view text, int maxDepth);

// One member of an object as it lies in the text: its name (the bytes
// between its quotes) and where its value lies.
struct JsonMemberSpan {
  std::string_view name;
  JsonSpan value;
};

// The members of an object, in text order, from a text that ParseJson
// accepts (an element that ScanJsonArray found, say), building nothing.
// False when the text is no object, or a member name holds an escape (its
// bytes are then not its name).
bool ScanJsonMembers(std::string_view text, int maxDepth, std::vector<JsonMemberSpan>& members);
// The same for a text already checked (an element that ScanJsonArray
// found): it only finds the members, several times faster, and checks
// nothing again. Text that is no JSON gives some members or false, never
// a read outside the text.
bool ScanCheckedJsonMembers(std::string_view text, std::vector<JsonMemberSpan>& members);

}  // namespace vb
