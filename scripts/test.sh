#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine. Without an
# X display it starts its own Xvfb on a free display and stops it afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
"$root/scripts/setup.sh"

xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  for prefix in "$build/wineprefix" "$build/wineprefix-nofontmap"; do
    [[ -d "$prefix" ]] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 0.5
    if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=":$n"; break; fi
    xvfb_pid=""
  done
  [[ -n "${DISPLAY:-}" ]] || { echo "could not start Xvfb" >&2; exit 1; }
fi

cd "$build"
ctest --output-on-failure -j2 "$@"
