#!/usr/bin/env bash
# Runs the compared benchmarks, ours and the peer's in turn on the same
# inputs, and prints one table of per-pair ratios with every goal marked.
#
#   bench/run.sh [--compared-only] [--rounds N] [--connection-rounds N]
#
# Starts three sample services on 127.0.0.1 (5,000 stocks for the quote
# list and the company pages, 100,000 for the data-centre document, and
# 5,000 answering after 20 ms for the connections figure), fetches the
# inputs through the program's own client (bench-inputs), then runs every
# comparison as N pairs (default 5): one run of ours under Wine, then one
# of the other side (the Python peer bench/peer/peer.py natively with the
# python3 on PATH, a bare WinHTTP loop, or ours with other settings), so
# both sides of a pair meet the same load of a shared machine. A figure of
# a pair is that run's median over its own rounds; the table gives the
# median over the pairs of each side and the median (and min) of the
# per-pair ratios, and checks that both sides produced the same texts and
# export files. The connections figure takes fewer pairs (default 2): one
# run with one connection takes about two minutes.
# Then, unless --compared-only, the other benchmarks print their own
# figures. Build first (./scripts/setup.sh); VELLBROOK_BUILD names another
# build folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
bin=$build/bin
run=$root/cmake/wine-run.sh
compared_only=0
rounds=5
connection_rounds=2
while (($#)); do
  case $1 in
    --compared-only) compared_only=1 ;;
    --rounds) rounds=$2; shift ;;
    --connection-rounds) connection_rounds=$2; shift ;;
    *) echo "usage: bench/run.sh [--compared-only] [--rounds N] [--connection-rounds N]" >&2; exit 2 ;;
  esac
  shift
done

for exe in sample-service bench-inputs bench-page_path bench-kind4 bench-http_overhead bench-winhttp_loop vellbrook-cli; do
  [[ -x $bin/$exe.exe ]] || { echo "bench/run.sh: $bin/$exe.exe is missing; build first (./scripts/setup.sh)" >&2; exit 1; }
done
python=$(command -v python3 || true)
if [[ -z $python ]]; then
  echo "bench/run.sh: python3 is not on PATH: the peer columns stay empty (install Python 3 to compare)" >&2
else
  echo "peer: $($python --version 2>&1) at $python, run natively (not under Wine)"
fi

work=$(mktemp -d /tmp/vb-bench.XXXXXX)
pids=()
source "$root/scripts/xvfb.sh"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One display for every program (the kit benchmark needs one), so that
# each sample service is a process of its own that stops when killed.
if [[ -z ${DISPLAY:-} ]]; then
  start_xvfb 150 250 || { echo "bench/run.sh: could not start Xvfb" >&2; exit 1; }
fi

# Starts a sample service of $1 stocks (further options after it) and sets
# `host` once it listens. It runs in this shell (not in a command
# substitution), so the cleanup knows its process and stops it: a service
# left running would keep the Wine prefix busy for the next user.
start_service() {
  local log=$work/service-$1-$#.log
  "$run" "$bin/sample-service.exe" --port 0 --stocks "$1" "${@:2}" --idle-exit-seconds 600 </dev/null >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do
    if grep -q "listening on" "$log" 2>/dev/null; then
      host=$(grep -o "127\.0\.0\.1:[0-9]*" "$log" | head -1)
      return
    fi
    sleep 0.1
  done
  echo "bench/run.sh: the sample service ($*) did not start: $(cat "$log")" >&2
  exit 1
}
start_service 5000
pages_host=$host
start_service 100000
datacentre_host=$host
start_service 5000 --latency-ms 20
slow_host=$host
echo "sample services: $pages_host (5,000 stocks), $datacentre_host (100,000 stocks), $slow_host (5,000 stocks, 20 ms latency)"

inputs=$work/inputs
mkdir -p "$inputs"
winputs="Z:$inputs"
"$run" "$bin/bench-inputs.exe" "$pages_host" "$datacentre_host" "$winputs" 300 | tr -d '\r'

# Every figure goes into one file as "SIDE PAIR NAME MIN MEDIAN UNIT".
results=$work/results.txt
: >"$results"
pair=0
record() {  # record SIDE: RESULT lines on stdin
  grep "^RESULT" | while read -r _ name mn md unit _; do echo "$1 $pair $name $mn $md $unit"; done >>"$results"
}
ours() {  # ours NAME ARGS...: a benchmark under Wine
  "$run" "$bin/$1.exe" "${@:2}" | tr -d '\r' | tee -a "$work/ours.log" | record ours
}
peer() {  # peer COMMAND ARGS...
  [[ -n $python ]] || return 0
  "$python" "$root/bench/peer/peer.py" "$@" | tee -a "$work/peer.log" | record peer
}
# timed SIDE NAME COMMAND...: the whole command's wall time in seconds.
timed() {
  local side=$1 name=$2 start end
  shift 2
  start=$(date +%s%N)
  if ! "$@" >>"$work/timed.log" 2>&1; then
    echo "bench/run.sh: $side $name failed: $*" >&2
    tail -3 "$work/timed.log" >&2
    return 0
  fi
  end=$(date +%s%N)
  local s
  s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
  echo "$side $pair $name $s $s s" >>"$results"
}
cli() {  # cli HOST OUT ARGS...: the console twin's kind-2 run as a scheduled task runs it
  "$run" "$bin/vellbrook-cli.exe" collect --kind 2 --out "Z:$2" --rest-ms 0 --services classic --quote-host "$1" --page-host "$1" "${@:3}"
}

echo "running the compared benchmarks ($rounds pairs) ..."
for pair in $(seq 1 "$rounds"); do
  ours bench-page_path "$winputs" 5
  peer page_path "$inputs" 5
  ours bench-kind4 "$winputs" 3
  peer kind4 "$inputs" 3
  ours bench-http_overhead "$winputs/http_urls.txt" 7
  peer http "$inputs/http_urls.txt" 3
done

echo "running kind 2 as a process ($rounds pairs) ..."
mkdir -p "$work/kind2"
for pair in $(seq 1 "$rounds"); do
  timed ours kind2_process cli "$pages_host" "$work/kind2"
  timed bare kind2_process "$run" "$bin/bench-winhttp_loop.exe" "$winputs/kind2_urls.txt"
  [[ -n $python ]] && timed peer kind2_process "$python" "$root/bench/peer/peer.py" fetch "$inputs/kind2_urls.txt"
done
kind2_lines=$( [[ -f $work/kind2/主营业务.txt ]] && wc -l <"$work/kind2/主营业务.txt" || echo 0)

connections_same="not run"
if "$run" "$bin/vellbrook-cli.exe" --help 2>/dev/null | grep -q -- "--connections"; then
  echo "running kind 2 with 1 and 4 connections at 20 ms a page ($connection_rounds pairs) ..."
  mkdir -p "$work/c1" "$work/c4"
  for pair in $(seq 1 "$connection_rounds"); do
    timed ours connections cli "$slow_host" "$work/c1" --connections 1
    timed four connections cli "$slow_host" "$work/c4" --connections 4
  done
  if cmp -s "$work/c1/主营业务.txt" "$work/c4/主营业务.txt"; then connections_same="identical"; else connections_same="DIFFERENT"; fi
else
  connections_same="no --connections"
fi

same() {
  if [[ -z $python ]]; then echo "not compared"; elif cmp -s "$1" "$2"; then echo "identical"; else echo "DIFFERENT"; fi
}
texts_same=$(same "$inputs/page_texts.ours" "$inputs/page_texts.peer")
export_same=$(same "$inputs/ours/主控成本.txt" "$inputs/peer/主控成本.txt")

echo
echo "Ours under Wine, the Python peer natively with $(${python:-echo} --version 2>&1 || true); each side's figure"
echo "is its median over the pairs; the ratio is the median (min) of the per-pair ratios."
awk -v texts="$texts_same" -v exported="$export_same" -v conns="$connections_same" -v k2lines="$kind2_lines" '
  { v[$1 "," $3 "," $2] = $5; unit[$3] = $6; if (!($2 in seen)) { seen[$2] = 1; pairs[++np] = $2 } }
  function sorted_median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  # The median of one side over the pairs; "" when it has none.
  function side(s, name,   a, n, p) {
    n = 0
    for (p = 1; p <= np; p++) if ((s "," name "," pairs[p]) in v) a[++n] = v[s "," name "," pairs[p]]
    return n ? sorted_median(a, n) : ""
  }
  # Per-pair A/B (op "/"), B/A (op "r") or A-B (op "-"): sets rmed and rmin,
  # returns the count.
  function per_pair(sa, na, sb, nb, op,   a, n, p, x, y) {
    n = 0; rmin = ""
    for (p = 1; p <= np; p++) {
      if (!((sa "," na "," pairs[p]) in v) || !((sb "," nb "," pairs[p]) in v)) continue
      x = v[sa "," na "," pairs[p]]; y = v[sb "," nb "," pairs[p]]
      if ((op == "/" && y <= 0) || (op == "r" && x <= 0)) continue
      a[++n] = op == "/" ? x / y : op == "r" ? y / x : x - y
      if (rmin == "" || a[n] < rmin) rmin = a[n]
    }
    rmed = n ? sorted_median(a, n) : ""
    return n
  }
  function fig(x, u) { return x == "" ? sprintf("%14s", "-") : sprintf("%10.3f %-3s", x, u) }
  function met(x, op, t) {
    if (x == "" || op == "") return op == "" ? "" : "NOT MEASURED"
    return ((op == "<=" && x <= t) || (op == ">=" && x >= t)) ? "met" : "NOT MET"
  }
  # row LABEL SIDE_A NAME_A SIDE_B NAME_B HOW OP GOAL GOALTEXT
  # HOW: "/", "r" or "-" (per-pair A/B, B/A or A-B), "a" (A alone).
  function row(label, sa, na, sb, nb, how, op, goal, goaltext,   x, y, r, shown) {
    x = side(sa, na); y = (sb == "") ? "" : side(sb, nb)
    if (how == "a") { r = x; shown = "" }
    else if (per_pair(sa, na, sb, nb, how)) {
      r = rmed
      shown = how == "-" ? sprintf("%+7.3f (%+.3f)", rmed, rmin) : sprintf("%6.2fx (%.2fx)", rmed, rmin)
    } else { r = ""; shown = "-" }
    printf "%-42s %s %s  %-17s %-36s %s\n", label, fig(x, unit[na]), fig(y, unit[nb]), shown, goaltext, met(r, op, goal)
  }
  END {
    printf "%-42s %14s %14s  %-17s %-36s %s\n", "work (A: ours)", "A", "B", "ratio/diff", "goal", "met?"
    row("page path per page; B peer, peer/ours", "ours", "page_path", "peer", "page_path", "r", ">=", 2, "peer/ours >= 2 (texts " texts ")")
    row("quote list; B peer, peer/ours", "ours", "quote_list", "peer", "quote_list", "r", "", 0, "(no goal)")
    row("kind 4 cold: parse, rows, export; B peer", "ours", "kind4_cold", "peer", "kind4_cold", "a", "<=", 400, "ours <= 400 ms")
    row("  the same, peer/ours", "ours", "kind4_cold", "peer", "kind4_cold", "r", ">=", 3, "peer/ours >= 3 (export " exported ")")
    row("  cold decoding and parse, peer/ours", "ours", "kind4_cold_parse", "peer", "kind4_cold_parse", "r", "", 0, "")
    row("  cold rows, peer/ours", "ours", "kind4_cold_rows", "peer", "kind4_cold_rows", "r", "", 0, "")
    row("  cold export, peer/ours", "ours", "kind4_cold_export", "peer", "kind4_cold_export", "r", "", 0, "")
    row("kind 4 warm; B peer, peer/ours", "ours", "kind4_warm", "peer", "kind4_warm", "r", "", 0, "(no goal)")
    row("kind 4 peak working set; B peer", "ours", "kind4_peak", "peer", "kind4_peak", "a", "<=", 80, "ours <= 80 MiB")
    row("per request; B bare WinHTTP, A-B", "ours", "http_ours", "ours", "http_bare", "-", "<=", 0.2, "ours - bare <= 0.2 ms")
    row("per request; B http.client, A/B", "ours", "http_ours", "peer", "http_peer", "/", "", 0, "(no goal; see the next line)")
    row("  bare WinHTTP (A) / http.client (B)", "ours", "http_bare", "peer", "http_peer", "/", "", 0, "most of a page is WinHTTP under Wine")
    row("kind 2 process; B bare WinHTTP loop, A/B", "ours", "kind2_process", "bare", "kind2_process", "/", "<=", 1.1, "cli/bare <= 1.1 (" k2lines " lines)")
    row("kind 2 process; B bare Python client, A/B", "ours", "kind2_process", "peer", "kind2_process", "/", "", 0, "(no goal; WinHTTP under Wine)")
    row("connections at 20 ms; A 4, B 1, A/B", "four", "connections", "ours", "connections", "/", "<=", 0.3, "4/1 <= 0.3 (export " conns ")")
  }' "$results"
echo "(Per request, ours and the bare loop run turn about in one process; the bare loop does what ours must: same"
echo " proxy mode, headers, time-outs and reads. Under Wine a kept-alive page costs several times what it does natively,"
echo " nearly all of it in Wine's WinHTTP (wineserver round trips per request and read); on Windows that part is native.)"

if ((compared_only)); then exit 0; fi
echo
echo "Other benchmarks (their own figures):"
compared=" bench-inputs bench-page_path bench-kind4 bench-http_overhead bench-winhttp_loop "
for path in "$bin"/bench-*.exe; do
  exe=$(basename "$path" .exe)
  [[ $compared == *" $exe "* ]] && continue
  echo "== $exe"
  "$run" "$path" | tr -d '\r' || echo "($exe failed)"
done
