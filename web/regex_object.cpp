#include "web/regex_object.h"

namespace vb {

struct RegexObject::Engine {};
struct RegexObject::Matches {};

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject& other) = default;
RegexObject& RegexObject::operator=(const RegexObject& other) = default;
RegexObject::RegexObject(RegexObject&& other) noexcept = default;
RegexObject& RegexObject::operator=(RegexObject&& other) noexcept = default;

bool RegexObject::Search(std::string_view, std::string_view, const SearchOptions&) { return false; }
std::string RegexObject::GetPattern() const { return {}; }
std::string RegexObject::Replace(std::string_view) const { return {}; }
int RegexObject::MatchCount() const { return 0; }
std::string RegexObject::GetMatch(int, int* position) const {
  if (position) *position = -1;
  return {};
}
std::string RegexObject::GetSubMatch(int, int, int* position) const {
  if (position) *position = -1;
  return {};
}
int RegexObject::SubMatchCount() const { return 0; }

}  // namespace vb
