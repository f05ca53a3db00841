#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix.
#
# The prefix is created on first use, quietly: no debug output, no Mono or
# Gecko installer, no dialogs, and "宋体"/"SimSun" mapped to WenQuanYi Micro
# Hei so the UI kit's default font exists. When no X display is set, the
# program runs under a private Xvfb that stops with it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The prefix lives in the build tree (the folder holding CMakeCache.txt),
# found from the working folder or from the program's own folder, unless
# VELLBROOK_WINEPREFIX names one.
find_build() {
  local d=$1
  while [[ -n "$d" && "$d" != "/" ]]; do
    [[ -f "$d/CMakeCache.txt" ]] && { echo "$d"; return; }
    d=$(dirname "$d")
  done
}
if [[ -z "${VELLBROOK_WINEPREFIX:-}" ]]; then
  build=$(find_build "$PWD")
  [[ -n "$build" ]] || build=$(find_build "$(cd "$(dirname "${1:-.}")" 2>/dev/null && pwd)")
  VELLBROOK_WINEPREFIX=${build:+$build/wineprefix}
  : "${VELLBROOK_WINEPREFIX:=$HOME/.vellbrook-wine}"
fi
export WINEPREFIX="$VELLBROOK_WINEPREFIX"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine_bin=$(command -v wine64 || command -v wine || true)
[[ -x /usr/lib/wine/wine64 ]] && wine_bin=/usr/lib/wine/wine64
[[ -n "$wine_bin" ]] || { echo "wine-run: wine64 is not installed" >&2; exit 127; }

"$here/wine-prefix.sh" "$WINEPREFIX" "$wine_bin"

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$wine_bin" "$@"
fi
exec "$wine_bin" "$@"
