#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine. Without an
# X display it starts its own Xvfb on a free display; it also starts the
# private display that the tests given none share. Both stop afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
"$root/scripts/setup.sh"

source "$root/scripts/xvfb.sh"
servers=()
cleanup() {
  exec 7>&- 8>&- 6>&- 2>/dev/null || true  # the keepers below read these to their end
  for prefix in "$build/wineprefix" "$build/wineprefix-nofontmap" "$build/wineprefix-dpi144"; do
    [[ -d "$prefix" ]] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  ((${#servers[@]})) && kill "${servers[@]}" 2>/dev/null || true
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  start_xvfb 90 140 || { echo "could not start Xvfb" >&2; exit 1; }
  servers+=("$xvfb_pid")
fi
# The tests that run without a display (the UI tests in the prefix without
# the font mapping) share this one rather than each starting an Xvfb.
shared_display=$DISPLAY
start_xvfb 141 190 || { echo "could not start Xvfb" >&2; exit 1; }
servers+=("$xvfb_pid")
export VELLBROOK_PRIVATE_DISPLAY=$DISPLAY
export DISPLAY=$shared_display

# One waiting program per Wine prefix for the whole run keeps the prefix's
# Wine system processes (services, desktop) running. Otherwise each test
# program starts them anew, they inherit its output, and CTest waits for
# them to end with the program: seconds for every test. The sample service
# serves as that program: it ends when its standard input closes. The tests
# start once both are up (the first run also creates the prefixes).
keeper=("$build/bin/sample-service.exe" --idle-exit-seconds 0)
# The third prefix is a 150 % display (144 dpi) for the scaled run of the
# window tests.
rm -f "$build"/wine-keeper-*.out
exec 7> >(cd "$build" && "$root/cmake/wine-run.sh" "${keeper[@]}" >wine-keeper-1.out 2>/dev/null)
exec 8> >(cd "$build" && VELLBROOK_WINEPREFIX="$build/wineprefix-nofontmap" VELLBROOK_FONT_MAPPING=0 DISPLAY= \
  "$root/cmake/wine-run.sh" "${keeper[@]}" >wine-keeper-2.out 2>/dev/null)
exec 6> >(cd "$build" && VELLBROOK_WINEPREFIX="$build/wineprefix-dpi144" VELLBROOK_LOG_PIXELS=144 DISPLAY= \
  "$root/cmake/wine-run.sh" "${keeper[@]}" >wine-keeper-3.out 2>/dev/null)
for _ in $(seq 600); do
  grep -qs "listening on" "$build/wine-keeper-1.out" && grep -qs "listening on" "$build/wine-keeper-2.out" &&
    grep -qs "listening on" "$build/wine-keeper-3.out" && break
  sleep 0.2
done

cd "$build"
ctest --output-on-failure -j6 "$@"
