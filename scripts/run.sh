#!/usr/bin/env bash
# The main job, offline: builds, starts the sample service (the stand-in for
# the three web services) on 127.0.0.1, runs one collection kind with
# vellbrook-cli against it, and shows where the export file is and its
# first lines.
#
#   ./scripts/run.sh --window   opens the window program (vellbrook.exe)
#                               against the same sample service on your
#                               display instead; the service stops when the
#                               window program ends.
#
#   VELLBROOK_KIND    collection kind, 1 to 4 (default 2, 主营业务)
#   VELLBROOK_STOCKS  stocks in the sample universe (default 5000)
#   VELLBROOK_OUT     export folder (default build/export)
#   VELLBROOK_SERVICES  current (default: today's requests, the sample pages
#                     in today's layout) or classic (the older requests and
#                     pages)
set -euo pipefail
window=0
case "${1:-}" in
  "") ;;
  --window) window=1 ;;
  *) echo "usage: run.sh [--window]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
kind=${VELLBROOK_KIND:-2}
stocks=${VELLBROOK_STOCKS:-5000}
out=${VELLBROOK_OUT:-$build/export}
services=${VELLBROOK_SERVICES:-current}
case "$services" in
  current) layout=table ;;
  classic) layout=classic ;;
  *) echo "run.sh: VELLBROOK_SERVICES must be current or classic" >&2; exit 2 ;;
esac
export VELLBROOK_SERVICES=$services
"$root/scripts/setup.sh"

case "$kind" in
  1) file="主营业务＋概念题材.txt" ;;
  2) file="主营业务.txt" ;;
  3) file="概念题材.txt" ;;
  4) file="主控成本.txt" ;;
  *) echo "run.sh: VELLBROOK_KIND must be 1 to 4" >&2; exit 2 ;;
esac
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The service stops when this script ends (or after a minute without
# requests).
source "$root/scripts/sample_service.sh"
idle=60
((window)) && idle=86400  # the window may sit idle for long; it stops the service when it ends
trap stop_sample_service EXIT
if ! start_sample_service "$root/cmake/wine-run.sh" "$build/bin/sample-service.exe" --stocks "$stocks" \
  --page-layout "$layout" --idle-exit-seconds "$idle"; then
  echo "run.sh: the sample service did not start" >&2
  exit 1
fi
host=$sample_host
echo "Sample service with $stocks stocks listening on $host ($services services)"
# The sample service speaks plain HTTP; a bare host would take the scheme of
# the chosen services (https for current).
host="http://$host"

if ((window)); then
  [[ -n "${DISPLAY:-}" ]] || echo "run.sh: DISPLAY is not set; the window opens on a private Xvfb" >&2
  echo "vellbrook.exe against it (rest 0 ms); close the window (确 定) to end"
  status=0
  "$root/cmake/wine-run.sh" "$build/bin/vellbrook.exe" --rest-ms 0 \
    --quote-host "$host" --page-host "$host" --datacenter-host "$host" || status=$?
  exit "$status"
fi

echo "vellbrook-cli collect --kind $kind --out $out --services $services"
status=0
"$root/cmake/wine-run.sh" "$build/bin/vellbrook-cli.exe" collect --kind "$kind" --out "$out" --rest-ms 0 \
  --quote-host "$host" --page-host "$host" --datacenter-host "$host" || status=$?
if [[ $status -ne 0 ]]; then
  echo "run.sh: vellbrook-cli ended with exit status $status" >&2
  exit "$status"
fi

echo
echo "Export file: $out/$file ($(wc -l <"$out/$file") lines, $(wc -c <"$out/$file") bytes, GBK)"
echo "First lines (converted to UTF-8 for this terminal):"
head -n 5 "$out/$file" | iconv -f GBK -t UTF-8 | tr -d '\r'
