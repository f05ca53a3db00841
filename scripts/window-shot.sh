#!/usr/bin/env bash
# The README's picture of the main window after a run, made from the real
# program: tools/window-shot opens the main window against an in-process
# sample service, runs kind 2 (主营业务) over 300 stocks through the
# window's own start handler, and saves the window as it looks idle,
# half-way and after the run. The last one becomes docs/main-window.png;
# all three land in build/window-shots/ for looking at. The same run on a
# 150 % display (the test runner's 144-dpi Wine prefix) gives
# docs/main-150.png, its pictures in build/window-shots/150/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
"$root/scripts/setup.sh" --target window-shot
shots="$build/window-shots"
mkdir -p "$shots" "$root/docs"
"$root/cmake/wine-run.sh" "$build/bin/window-shot.exe" --out "Z:${shots//\//\\}" --stocks 300 --kind 2
cp "$shots/done.png" "$root/docs/main-window.png"
mkdir -p "$shots/150"
VELLBROOK_WINEPREFIX="$build/wineprefix-dpi144" VELLBROOK_LOG_PIXELS=144 \
  "$root/cmake/wine-run.sh" "$build/bin/window-shot.exe" --out "Z:${shots//\//\\}\\150" --stocks 300 --kind 2
cp "$shots/150/main-150.png" "$root/docs/main-150.png"
echo "docs/main-window.png and docs/main-150.png (and idle.png, running.png, done.png in $shots and $shots/150)"
