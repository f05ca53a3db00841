#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix.
#
# The prefix is created on first use, quietly: no debug output, no Mono or
# Gecko installer, no dialogs, and "宋体"/"SimSun" mapped to WenQuanYi Micro
# Hei so the UI kit's default font exists. When no X display is set, the
# program runs on VELLBROOK_PRIVATE_DISPLAY, or under a private Xvfb that
# stops with it.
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

# The prefix's Wine server, started here apart from our output unless it
# runs already, and kept 5 seconds after the last program, so programs run
# one after the other share it. A server that the program started would
# keep our standard output open as long as it runs, and a caller that reads
# that output to its end (CTest) would wait for the server, not the program.
wineserver_bin="${wine_bin%/*}/wineserver"
[[ -x "$wineserver_bin" ]] || wineserver_bin=$(command -v wineserver || true)
[[ -n "$wineserver_bin" ]] && "$wineserver_bin" -p5 </dev/null >/dev/null 2>&1 || true

# A program given no display runs on the private display of the caller
# (scripts/test.sh keeps one), or else on an Xvfb of its own.
[[ -z "${DISPLAY:-}" && -n "${VELLBROOK_PRIVATE_DISPLAY:-}" ]] && export DISPLAY=$VELLBROOK_PRIVATE_DISPLAY
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$wine_bin" "$@"
fi
exec "$wine_bin" "$@"
