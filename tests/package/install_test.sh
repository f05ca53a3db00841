#!/usr/bin/env bash
# The release as a user meets it: builds the package (scripts/package.sh
# --no-build), installs it silently into a fresh Wine prefix, runs the
# installed console twin (--version, and a kind-2 collection against the
# sample service into the program's folder, as the window's first export
# would), installs once more over it and once while the window program
# runs, uninstalls, and checks what went and what stayed.
#
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1 build=$2
export VELLBROOK_BUILD=$build
run=$root/cmake/wine-run.sh
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_file() { [[ -f "$1" ]] || fail "missing: $1"; }
expect_no_file() { [[ ! -e "$1" ]] || fail "still there: $1"; }

"$root/scripts/package.sh" --no-build >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/dist/vellbrook-$version-win64.zip
setup=$build/dist/vellbrook-$version-setup.exe
expect_file "$zip"
expect_file "$setup"
python3 - "$zip" "vellbrook-$version-win64" <<'PY' || fail "the zip's contents"
import sys, zipfile
archive, top = zipfile.ZipFile(sys.argv[1]), sys.argv[2]
names = {i.filename: i for i in archive.infolist()}
for name in ["vellbrook.exe", "vellbrook-cli.exe", "使用说明.txt", "licenses/Vellbrook.txt",
             "licenses/Boost.txt", "licenses/nlohmann-json.txt"]:
    assert top + "/" + name in names, name
guide = names[top + "/使用说明.txt"]
assert guide.flag_bits & 0x800, "the guide's name is not flagged as UTF-8"
text = archive.read(guide)
assert text.startswith(b"\xef\xbb\xbf"), "the guide has no byte-order mark"
assert text.count(b"\n") == text.count(b"\r\n") > 20, "the guide's lines do not end in CR LF"
text.decode("utf-8")
assert b"Boost Software License" in archive.read(top + "/licenses/Boost.txt")
PY

# A fresh prefix, as a new user's Windows.
prefix=$build/package-test/wineprefix
rm -rf "$build/package-test"
mkdir -p "$build/package-test"
in_prefix() { VELLBROOK_WINEPREFIX=$prefix "$run" "$@"; }
in_prefix "$setup" /S || fail "the silent install ended with status $?"

user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
install=$user_dir/AppData/Local/Programs/Vellbrook
menu=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Vellbrook
choices=$user_dir/AppData/Roaming/Vellbrook/choices.json
installed=("$install/vellbrook.exe" "$install/vellbrook-cli.exe" "$install/使用说明.txt"
           "$install/licenses/Vellbrook.txt" "$install/licenses/Boost.txt" "$install/uninstall.exe"
           "$menu/Vellbrook.lnk" "$menu/使用说明.lnk")
for f in "${installed[@]}"; do expect_file "$f"; done
cmp -s "$install/vellbrook.exe" "$build/bin/vellbrook.exe" || fail "the installed vellbrook.exe is not the built one"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellbrook'
apps_entry() { { in_prefix reg query "$key" 2>/dev/null || true; } | tr -d '\r'; }
entry=$(apps_entry)
for value in "DisplayName    REG_SZ    Vellbrook" "DisplayVersion    REG_SZ    $version" "UninstallString    REG_SZ"; do
  grep -qF "$value" <<<"$entry" || fail "the Apps-list entry lacks \"$value\": $entry"
done

answer=$(in_prefix "$install/vellbrook-cli.exe" --version | tr -d '\r')
[[ "$answer" == "Vellbrook $version" ]] || fail "the installed --version says \"$answer\""

# A kind-2 collection against the sample service (in the build's own
# prefix), exported into the program's folder.
source "$root/scripts/sample_service.sh"
trap stop_sample_service EXIT
start_sample_service "$run" "$build/bin/sample-service.exe" --stocks 30 --idle-exit-seconds 60 ||
  { fail "the sample service did not start"; exit 1; }
host=$sample_host
status=0
# The sample service speaks plain HTTP; a bare host would take https.
in_prefix "$install/vellbrook-cli.exe" collect --kind 2 --out "Z:${install//\//\\}" --rest-ms 0 \
  --quote-host "http://$host" --page-host "http://$host" --datacenter-host "http://$host" >/dev/null || status=$?
stop_sample_service
trap - EXIT
[[ $status -eq 0 ]] || fail "the installed vellbrook-cli collect ended with status $status"
export_file=$install/主营业务.txt
[[ -f "$export_file" && $(wc -l <"$export_file") -eq 30 ]] || fail "the export does not hold the 30 stocks"

# The window program's remembered choices, as it leaves them.
mkdir -p "$(dirname "$choices")"
printf '{"kind": 2}' >"$choices"

# Installing again upgrades in place: the same files, one Apps entry, the
# user's export untouched.
before=$(md5sum "$export_file")
in_prefix "$setup" /S || fail "the second silent install ended with status $?"
for f in "${installed[@]}"; do expect_file "$f"; done
[[ "$(md5sum "$export_file")" == "$before" ]] || fail "the second install changed the export"

# While the window program runs, the installer leaves it alone: it asks to
# quit it first, and a silent install gives up with status 2. (Until the
# program has made its instance mutex, an attempt installs over it as
# before.) The program runs on the private display.
DISPLAY= in_prefix "$install/vellbrook.exe" >/dev/null 2>&1 &
window=$!
status=0
for _ in $(seq 1 100); do
  status=0
  in_prefix "$setup" /S || status=$?
  [[ $status -eq 2 ]] && break
  sleep 0.2
done
[[ $status -eq 2 ]] || fail "the installer did not stop for the running window program (status $status)"
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true  # ends the window program
wait "$window" 2>/dev/null || true

# Uninstalling as the Apps list does; the uninstaller runs on from a copy
# of itself, so wait until the prefix has no process left.
in_prefix "$install/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
WINEPREFIX=$prefix wineserver -w
for _ in $(seq 1 100); do  # and until its last step, the Apps entry, is done
  [[ ! -e "$install/uninstall.exe" ]] && ! grep -q DisplayName <<<"$(apps_entry)" && break
  sleep 0.2
done
for f in "${installed[@]}"; do expect_no_file "$f"; done
expect_no_file "$install/licenses"
expect_no_file "$menu"
left=$(apps_entry)
! grep -q DisplayName <<<"$left" || fail "the Apps-list entry is still there: $left"
expect_file "$export_file"
expect_file "$choices"
[[ "$(ls -A "$install")" == "主营业务.txt" ]] || fail "the program's folder holds more than the export: $(ls -A "$install")"

WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
rm -rf "$build/package-test"
echo "package installed, used and uninstalled as expected"
