#include "app/remembered_choices.h"

#include <windows.h>
#include <shlobj.h>

#include <nlohmann/json.hpp>

#include "base/file_io.h"
#include "base/text.h"

namespace vb {
namespace {

constexpr char kFolderKey[] = "exportFolder";
constexpr char kKindKey[] = "kind";
constexpr char kDataNumberKey[] = "dataNumber";
constexpr char kConnectionsKey[] = "connections";

// The integer member `key` when it lies in [low, high], else `fallback`.
int IntegerIn(const nlohmann::json& object, const char* key, int low, int high, int fallback) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return fallback;
  const auto value = found->get<int64_t>();
  return value >= low && value <= high ? int(value) : fallback;
}

int KindOrDefault(int kind) { return kind >= 1 && kind <= 4 ? kind : RememberedChoices{}.kind; }
int DataNumberOrDefault(int number) { return number >= 1 && number <= 20 ? number : RememberedChoices{}.dataNumber; }

// The folder part of a file path ("C:\a\b.json" -> "C:\a").
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string RememberedChoicesFile() {
  std::wstring base;
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", buffer, DWORD(std::size(buffer)));
  if (length > 0 && length < std::size(buffer)) {
    base = buffer;
  } else if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    base = buffer;
  }
  if (base.empty()) return {};
  if (base.back() == L'\\' || base.back() == L'/') base.pop_back();
  return ToAnsi(base) + "\\Vellbrook\\choices.json";
}

RememberedChoices LoadRememberedChoices(const std::string& path) {
  RememberedChoices choices;
  if (path.empty()) return choices;
  const std::optional<std::string> text = ReadSmallFile(path, kChoicesFileLimit);
  if (!text) return choices;
  try {
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return choices;
    choices.kind = IntegerIn(document, kKindKey, 1, 4, choices.kind);
    choices.dataNumber = IntegerIn(document, kDataNumberKey, 1, 20, choices.dataNumber);
    choices.connections = IntegerIn(document, kConnectionsKey, 1, kMaxConnections, choices.connections);
    const auto folder = document.find(kFolderKey);
    if (folder != document.end() && folder->is_string()) {
      const std::string& value = folder->get_ref<const std::string&>();
      // A folder that was deleted or renamed (or a drive that is gone) is
      // forgotten rather than offered to the picker.
      if (value.find('\0') == std::string::npos && FolderExists(value)) choices.exportFolder = value;
    }
  } catch (...) {
    // Parsing reports bad text without throwing; what is left (running out
    // of memory inside the library) also ends in the defaults.
    return RememberedChoices{};
  }
  return choices;
}

std::string ChoicesFileText(const RememberedChoices& choices) {
  nlohmann::ordered_json document;
  document[kFolderKey] = choices.exportFolder;
  document[kKindKey] = KindOrDefault(choices.kind);
  document[kDataNumberKey] = DataNumberOrDefault(choices.dataNumber);
  if (choices.connections >= 1 && choices.connections <= kMaxConnections) {
    document[kConnectionsKey] = choices.connections;  // none chosen: nothing written
  }
  // Invalid UTF-8 in the folder is replaced rather than thrown about.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\r\n";
}

bool SaveRememberedChoices(const std::string& path, const RememberedChoices& choices) {
  if (path.empty()) return false;
  std::string text;
  try {
    text = ChoicesFileText(choices);
  } catch (...) {
    return false;
  }
  const std::string folder = ParentFolder(path);
  if (!folder.empty() && !FolderExists(folder)) {
    SHCreateDirectoryExW(nullptr, ToWide(folder).c_str(), nullptr);
  }
  return ReplaceFileWhole(path, text);
}

}  // namespace vb
