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
// reader finds it on its way, with no pass of its own). Texts that are not
// JSON, strings that are not valid UTF-8, and documents nested deeper than
// `maxDepth` give nothing; a "\u" escape of a lone surrogate reads as U+FFFD;
// a leading UTF-8 byte order mark is skipped. No exception leaves it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vb {

std::optional<nlohmann::ordered_json> ParseJson(std::string_view text, int maxDepth);

}  // namespace vb
