#!/usr/bin/env bash
# Creates the Wine prefix $1 once (serialised with a lock), using Wine binary $2.
#
# The prefix maps "宋体"/"SimSun" to WenQuanYi Micro Hei, unless
# VELLBROOK_FONT_MAPPING=0 asks for a prefix without that mapping (the kit
# must then fall back to a family that exists). VELLBROOK_LOG_PIXELS sets
# the display's dots per inch (96 when unset; 144 makes a 150 % display for
# the scaled run of the window tests). Windows are never handed
# to an X window manager (there is none under Xvfb), so hiding an active
# window does not wait for one.
set -euo pipefail
prefix=$1 wine_bin=$2
ready="$prefix/.vellbrook-ready-2"  # bump when the settings below change
[[ -f "$ready" ]] && exit 0
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
[[ -f "$ready" ]] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
run() { if [[ -z "${DISPLAY:-}" ]]; then xvfb-run -a "$@"; else "$@"; fi; }

run "$wine_bin" wineboot -i >/dev/null 2>&1 || true
reg=$(mktemp --suffix=.reg)
fonts='"宋体"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"NSimSun"="WenQuanYi Micro Hei"'
[[ "${VELLBROOK_FONT_MAPPING:-1}" == 0 ]] && fonts=''
dpi=''
if [[ -n "${VELLBROOK_LOG_PIXELS:-}" ]]; then
  hex=$(printf '%08x' "$VELLBROOK_LOG_PIXELS")
  dpi="[HKEY_CURRENT_USER\\Control Panel\\Desktop]
\"LogPixels\"=dword:$hex

[HKEY_CURRENT_CONFIG\\Software\\Fonts]
\"LogPixels\"=dword:$hex
"
fi
cat >"$reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
$fonts

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""

$dpi
REG
# regedit reads .reg files as UTF-16 or ANSI; hand it UTF-16 so the Chinese
# face name survives.
iconv -f UTF-8 -t UTF-16 "$reg" >"$reg.u16"
winreg="Z:${reg//\//\\}.u16"
run "$wine_bin" regedit /S "$winreg" >/dev/null 2>&1 || true
"${wine_bin%/*}/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
rm -f "$reg" "$reg.u16"
touch "$ready"
