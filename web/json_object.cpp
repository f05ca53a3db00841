#include "web/json_object.h"

namespace vb {

struct JsonObject::Document {};

JsonObject::JsonObject() : doc_(std::make_shared<Document>()) {}
JsonObject::JsonObject(std::shared_ptr<Document> document) : doc_(std::move(document)) {}
JsonObject::~JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;

void JsonObject::Init() {}
bool JsonObject::Parse(std::string_view) { return false; }
std::string JsonObject::ToJson() const { return "{}"; }
void JsonObject::SetText(std::string_view, std::string_view, const JsonValueArgs&) {}
void JsonObject::SetJson(std::string_view, std::string_view) {}
void JsonObject::SetNumber(std::string_view, double) {}
double JsonObject::GetNumber(std::string_view) const { return 0; }
std::string JsonObject::GetJsonText(std::string_view) const { return {}; }
std::string JsonObject::GetText(std::string_view, const JsonTextArgs&) const { return {}; }
JsonObject JsonObject::GetObject(std::string_view) const { return {}; }
int JsonObject::GetCount(const JsonPathArgs&) const { return 0; }
void JsonObject::AddArrayItem(std::string_view, const JsonAddArgs&) {}
JsonObject JsonObject::GetArrayItemObject(int, const JsonPathArgs&) const { return {}; }
std::string JsonObject::GetArrayItemText(int, const JsonItemTextArgs&) const { return {}; }
void JsonObject::SetArrayItem(int, std::string_view, const JsonValueArgs&) {}
void JsonObject::RemoveArrayItem(int) {}
void JsonObject::DeleteMember(std::string_view) {}
void JsonObject::ResetAs(int) {}
void JsonObject::SetRoot(std::string_view, const JsonValueArgs&) {}
bool JsonObject::Exists(std::string_view) const { return false; }
int JsonObject::Keys(std::vector<std::string>& names, const JsonPathArgs&) const {
  names.clear();
  return 0;
}
int JsonObject::TypeOf(const JsonPathArgs&) const { return kJsonNull; }
void JsonObject::Clear() {}

}  // namespace vb
