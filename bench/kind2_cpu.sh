#!/usr/bin/env bash
# Processor time of a kind-2 run of the console twin against a bare WinHTTP
# loop over the same URLs, beside the wall time of each.
#
#   bench/kind2_cpu.sh [--pairs N] [--stocks N] [--bin FOLDER]
#
# Starts a sample service (5,000 stocks by default) on 127.0.0.1, writes the
# URLs of a kind-2 run with bench-inputs, then runs N pairs (default 5),
# the order inside each pair alternated: `vellbrook-cli collect --kind 2
# --rest-ms 0` and bench-winhttp_loop over those URLs, each under
# /usr/bin/time. Prints every run's wall, user and system seconds and the
# medians of the per-pair ratios of processor time (user + system) and of
# wall time, with the goals: processor time at most 1.3 times the loop's,
# wall time at most 1.1 times. `--bin` names another folder of the
# programs (to measure an older build the same way).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
bin=$build/bin
run=$root/cmake/wine-run.sh
pairs=5
stocks=5000
while (($#)); do
  case $1 in
    --pairs) pairs=$2; shift ;;
    --stocks) stocks=$2; shift ;;
    --bin) bin=$(cd "$2" && pwd); shift ;;
    *) echo "usage: bench/kind2_cpu.sh [--pairs N] [--stocks N] [--bin FOLDER]" >&2; exit 2 ;;
  esac
  shift
done
# The programs may live outside the build tree: use its Wine prefix.
export VELLBROOK_WINEPREFIX=${VELLBROOK_WINEPREFIX:-$build/wineprefix}
for exe in sample-service bench-inputs bench-winhttp_loop vellbrook-cli; do
  [[ -x $bin/$exe.exe ]] || { echo "bench/kind2_cpu.sh: $bin/$exe.exe is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vb-kind2cpu.XXXXXX)
service_pid=
cleanup() {
  [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$run" "$bin/sample-service.exe" --port 0 --stocks "$stocks" --idle-exit-seconds 600 </dev/null >"$work/service.log" 2>&1 &
service_pid=$!
host=
for _ in $(seq 1 300); do
  host=$(grep -o "127\.0\.0\.1:[0-9]*" "$work/service.log" 2>/dev/null | head -1 || true)
  [[ -n $host ]] && break
  sleep 0.1
done
[[ -n $host ]] || { echo "bench/kind2_cpu.sh: the sample service did not start" >&2; exit 1; }
mkdir -p "$work/inputs" "$work/out"
"$run" "$bin/bench-inputs.exe" "$host" "$host" "Z:$work/inputs" 10 >/dev/null

# measure NAME COMMAND...: appends "NAME WALL USER SYSTEM" to the figures.
measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >>"$work/runs.log" 2>&1 || {
    echo "bench/kind2_cpu.sh: $name failed" >&2
    tail -3 "$work/runs.log" >&2
    return 1
  }
  echo "$name $(cat "$work/time")" | tee -a "$work/figures"
}
# The sample service answers plain HTTP: the older services' requests, where
# the console twin has the choice (a build before it has only those). The
# run history goes to a file of this benchmark's own, where the twin keeps
# one: the prefix's default file holds every earlier run and grows with each.
options=()
twin_help=$("$run" "$bin/vellbrook-cli.exe" --help 2>/dev/null | tr -d '\r' || true)
[[ $twin_help == *--services* ]] && options+=(--services classic)
[[ $twin_help == *--history* ]] && options+=(--history "Z:$work/out/history.db")
ours() {
  measure ours "$run" "$bin/vellbrook-cli.exe" collect --kind 2 --out "Z:$work/out" --rest-ms 0 "${options[@]}" \
    --quote-host "$host" --page-host "$host"
}
bare() { measure bare "$run" "$bin/bench-winhttp_loop.exe" "Z:$work/inputs/kind2_urls.txt"; }

echo "kind 2 over $stocks stocks at $host, $pairs pairs (wall, user, system seconds):"
for pair in $(seq 1 "$pairs"); do
  if ((pair % 2)); then ours; bare; else bare; ours; fi
done

awk '
  { n[$1]++; wall[$1, n[$1]] = $2; cpu[$1, n[$1]] = $3 + $4 }
  function median(a, k,   i, j, t) {
    for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    k = n["ours"] < n["bare"] ? n["ours"] : n["bare"]
    for (i = 1; i <= k; i++) {
      c[i] = cpu["ours", i] / cpu["bare", i]; w[i] = wall["ours", i] / wall["bare", i]
      oc[i] = cpu["ours", i]; bc[i] = cpu["bare", i]; ow[i] = wall["ours", i]; bw[i] = wall["bare", i]
    }
    rc = median(c, k); rw = median(w, k)
    printf "RESULT kind2_cpu_ours %.3f s, loop %.3f s; wall ours %.3f s, loop %.3f s (medians)\n", median(oc, k), median(bc, k), median(ow, k), median(bw, k)
    printf "RESULT kind2_cpu_ratio %.3f (goal <= 1.3: %s)\n", rc, rc <= 1.3 ? "met" : "NOT MET"
    printf "RESULT kind2_wall_ratio %.3f (goal <= 1.1: %s)\n", rw, rw <= 1.1 ? "met" : "NOT MET"
  }' "$work/figures"
