#!/usr/bin/env bash
# Builds the release a Windows user downloads, into build/dist:
#
#   vellbrook-<version>-win64.zip   the portable folder: both programs, the
#                                   user guide 使用说明.txt and the licences
#   vellbrook-<version>-setup.exe   the per-user installer (NSIS, Debian's
#                                   nsis package) of the same files
#
# The version is the CMake project version of the build. The guide and the
# licence texts become UTF-8 with a byte-order mark and CR LF line ends, so
# Notepad shows them as they are. SQLite's licence is added when the built
# program carries SQLite.
#
#   ./scripts/package.sh              builds first (scripts/setup.sh)
#   ./scripts/package.sh --no-build   packages what build/bin holds
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
case "${1:-}" in
  "") "$root/scripts/setup.sh" ;;
  --no-build) ;;
  *) echo "usage: package.sh [--no-build]" >&2; exit 2 ;;
esac

# scripts/setup.sh installs both.
for tool in makensis python3; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
for exe in vellbrook.exe vellbrook-cli.exe; do
  [[ -f "$build/bin/$exe" ]] || { echo "package.sh: $build/bin/$exe is missing; build first" >&2; exit 1; }
done

name=vellbrook-$version-win64
dist=$build/dist
stage=$dist/$name
rm -rf "$stage" "$dist/$name.zip" "$dist/vellbrook-$version-setup.exe"
mkdir -p "$stage/licenses"

# A text file as Notepad reads it best: UTF-8 with a byte-order mark, CR LF.
windows_text() {  # source destination
  { printf '\xef\xbb\xbf'; sed 's/\r$//; s/$/\r/' "$1"; } >"$2"
}
# The paragraph of a Debian copyright file that starts with the line $2.
paragraph() {  # file first-line
  awk -v first="$2" '$0 == first { on = 1 } on && /^$/ { exit } on { print }' "$1"
}

cp "$build/bin/vellbrook.exe" "$build/bin/vellbrook-cli.exe" "$stage/"
windows_text "$root/docs/使用说明.txt" "$stage/使用说明.txt"
windows_text "$root/LICENSE.txt" "$stage/licenses/Vellbrook.txt"

doc=/usr/share/doc
boost=$doc/libboost1.81-dev/copyright
{
  echo "Boost (Boost.Regex), from Debian's libboost1.81-dev: $boost"
  echo
  paragraph "$boost" "Files: *"
  echo
  # the licence text itself: the file's last paragraph of that name
  awk '/^License: BSL-1.0$/ { n = NR } END { print n }' "$boost" |
    { read -r at; tail -n "+$at" "$boost" | awk '/^$/ { exit } { print }'; }
} >"$dist/boost.txt"
windows_text "$dist/boost.txt" "$stage/licenses/Boost.txt"
windows_text "$doc/nlohmann-json3-dev/copyright" "$stage/licenses/nlohmann-json.txt"
windows_text "$doc/mingw-w64-common/copyright" "$stage/licenses/MinGW-w64-runtime.txt"
windows_text "$doc/gcc-mingw-w64-x86-64-posix-runtime/copyright" "$stage/licenses/GCC-runtime.txt"
# SQLite's text from its Debian package, or from the Debian source package
# that the build unpacked.
if grep -aq "SQLite format 3" "$stage/vellbrook.exe" "$stage/vellbrook-cli.exe"; then
  sqlite=$doc/libsqlite3-0/copyright
  [[ -f "$sqlite" ]] || sqlite=$(find "$build" -path '*sqlite3*/debian/copyright' -print -quit)
  [[ -f "$sqlite" ]] || { echo "package.sh: SQLite is linked in, but its licence text was not found" >&2; exit 1; }
  windows_text "$sqlite" "$stage/licenses/SQLite.txt"
fi
rm -f "$dist/boost.txt"

# The zip: one folder, its names stored as UTF-8 with the zip format's
# UTF-8 flag, so Explorer shows 使用说明.txt as it is (Debian's zip writes
# them unflagged, and Explorer would show them garbled).
(cd "$dist" && python3 - "$name" <<'PY'
import os, sys, zipfile
top = sys.argv[1]
with zipfile.ZipFile(top + ".zip", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for folder, subfolders, files in os.walk(top):
        subfolders.sort()
        archive.write(folder)
        for name in sorted(files):
            archive.write(os.path.join(folder, name))
PY
)

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DICON="$root/assets/vellbrook.ico" \
  -DOUTFILE="$dist/vellbrook-$version-setup.exe" "$root/scripts/installer.nsi"

echo "$dist/$name.zip"
echo "$dist/vellbrook-$version-setup.exe"
