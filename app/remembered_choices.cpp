#include "app/remembered_choices.h"

#include <windows.h>
#include <shlobj.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "base/file_io.h"
#include "base/text.h"

namespace vb {
namespace {

constexpr char kFolderKey[] = "exportFolder";
constexpr char kKindKey[] = "kind";
constexpr char kDataNumberKey[] = "dataNumber";
constexpr char kSkinKey[] = "skin";
constexpr char kLeftKey[] = "windowLeft";
constexpr char kTopKey[] = "windowTop";
// Farther than any screen reaches: a place beyond is not ours.
constexpr int kFarthestPlace = 100000;

// "#RRGGBB" as a COLORREF; nullopt for anything else.
std::optional<uint32_t> SkinOfText(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint32_t rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    rgb = rgb << 4 | uint32_t(digit);
  }
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;  // RRGGBB to 0x00BBGGRR
}

std::string SkinText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  return text;
}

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
    const auto skin = document.find(kSkinKey);
    if (skin != document.end() && skin->is_string()) {
      choices.skinColour = SkinOfText(skin->get_ref<const std::string&>()).value_or(choices.skinColour);
    }
    // Both halves of the place, or none.
    const int unset = kFarthestPlace + 1;
    const int left = IntegerIn(document, kLeftKey, -kFarthestPlace, kFarthestPlace, unset);
    const int top = IntegerIn(document, kTopKey, -kFarthestPlace, kFarthestPlace, unset);
    if (left != unset && top != unset) choices.windowPosition = WindowPosition{.left = left, .top = top};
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
  document[kSkinKey] = SkinText(choices.skinColour & 0xFFFFFF);
  if (choices.windowPosition) {
    document[kLeftKey] = choices.windowPosition->left;
    document[kTopKey] = choices.windowPosition->top;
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
