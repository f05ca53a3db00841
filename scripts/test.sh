#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine. Without an
# X display it starts its own Xvfb on a free display and stops it afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
"$root/scripts/setup.sh"

source "$root/scripts/xvfb.sh"
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  for prefix in "$build/wineprefix" "$build/wineprefix-nofontmap"; do
    [[ -d "$prefix" ]] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  start_xvfb 90 140 || { echo "could not start Xvfb" >&2; exit 1; }
fi

cd "$build"
ctest --output-on-failure -j2 "$@"
