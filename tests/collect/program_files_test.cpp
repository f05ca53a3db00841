// The program files as Explorer and a user see them: the version fields of
// both .exe files (read back as Explorer's Details tab reads them) and the
// console twin's --version, all carrying the build's one project version.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "collect/program_version.h"

namespace vb {
namespace {

constexpr char kProjectVersion[] = VB_EXPECTED_VERSION;  // CMake's project version

std::wstring SiblingPath(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

struct VersionFields {
  bool found = false;
  VS_FIXEDFILEINFO fixed{};
  std::vector<BYTE> block;  // the whole version resource
};

VersionFields ReadVersion(const std::wstring& path) {
  VersionFields fields;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return fields;
  fields.block.resize(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, fields.block.data())) return fields;
  void* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueW(fields.block.data(), L"\\", &fixed, &fixedSize) || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
    return fields;
  }
  fields.fixed = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  fields.found = true;
  return fields;
}

// One string field of the language and code page the file lists first.
std::string StringField(VersionFields& fields, const wchar_t* name) {
  struct Translation {
    WORD language;
    WORD codePage;
  };
  void* data = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(fields.block.data(), L"\\VarFileInfo\\Translation", &data, &size) || size < sizeof(Translation)) {
    return "(no translation)";
  }
  const Translation first = *static_cast<const Translation*>(data);
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", first.language, first.codePage, name);
  if (!VerQueryValueW(fields.block.data(), path, &data, &size) || size == 0) return "(missing)";
  return ToAnsi(std::wstring(static_cast<const wchar_t*>(data)));
}

TEST(ProgramFiles, CarryTheirVersionFieldsForExplorer) {
  int major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(kProjectVersion, "%d.%d.%d", &major, &minor, &patch), 3);
  const struct {
    const wchar_t* file;
    const char* description;
  } programs[] = {
      {L"vellbrook.exe", "Vellbrook 数据采集"},
      {L"vellbrook-cli.exe", "Vellbrook 数据采集（命令行）"},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(ToAnsi(program.file));
    VersionFields fields = ReadVersion(SiblingPath(program.file));
    ASSERT_TRUE(fields.found) << "no version resource";
    EXPECT_EQ(fields.fixed.dwFileVersionMS, static_cast<DWORD>(MAKELONG(minor, major)));
    EXPECT_EQ(fields.fixed.dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, patch)));
    EXPECT_EQ(fields.fixed.dwProductVersionMS, fields.fixed.dwFileVersionMS);
    EXPECT_EQ(fields.fixed.dwProductVersionLS, fields.fixed.dwFileVersionLS);
    EXPECT_EQ(fields.fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    const struct {
      const wchar_t* name;
      std::string expected;
    } strings[] = {
        {L"FileVersion", kProjectVersion},
        {L"ProductVersion", kProjectVersion},
        {L"ProductName", "Vellbrook"},
        {L"CompanyName", "Vellbrook"},
        {L"FileDescription", program.description},
        {L"OriginalFilename", ToAnsi(program.file)},
        {L"LegalCopyright", "Copyright © 2027 Vellbrook"},
    };
    for (const auto& field : strings) {
      EXPECT_EQ(StringField(fields, field.name), field.expected) << ToAnsi(field.name);
    }
  }
}

// What both programs answer to --version (the window program in a
// message) and what the tray icons' tip shows.
TEST(ProgramFiles, VersionTextIsTheNameAndTheProjectVersion) {
  EXPECT_EQ(ProgramVersionText(), std::string("Vellbrook ") + kProjectVersion);
  EXPECT_EQ(std::string(ProgramVersion()), kProjectVersion);
}

}  // namespace
}  // namespace vb
