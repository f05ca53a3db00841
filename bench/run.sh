#!/usr/bin/env bash
# Runs the compared benchmarks, ours and the other side's in turn on the
# same inputs, and prints one table of per-pair ratios with every goal
# marked.
#
#   bench/run.sh [--compared-only] [--rounds N] [--connection-rounds N]
#
# Starts three sample services on 127.0.0.1 (5,000 stocks for the quote
# list and the company pages, 100,000 for the data-centre document, and
# 5,000 answering after 20 ms for the connections figure), fetches the
# inputs through the program's own client (bench-inputs), then runs every
# comparison as N pairs (default 5): one run of ours under Wine and one of
# the other side (the Python peer bench/peer/peer.py natively, a bare
# WinHTTP loop, or ours with other settings), so both sides of a pair meet
# the same load of a shared machine. The order inside a pair alternates
# from one pair to the next (ours first in odd pairs), so neither side
# always runs on a machine the other has just warmed. The Python peer is
# started as the interpreter itself: the python3 on PATH is resolved once
# to its sys.executable, so no shim (pyenv and the like) runs in the
# timed process.
#
# A figure of a pair is that run's median over its own rounds; the table
# gives the median over the pairs of each side and the median (and min) of
# the per-pair ratios. Both sides' texts and export files are compared
# after every pair, and the table says in how many pairs they were the
# same. Whole processes (the console twin, the bare loop, the peer's
# client, the window program) are measured as the system counts them
# (bench/process_figures.py: wall time, CPU time and peak resident set
# from wait4; bench-window_peak: the window program's VmHWM and CPU time
# from /proc), and their CPU seconds stand beside their wall time. The
# connections figure takes fewer pairs (default 2) and runs with the
# default rests, as a user's run does: one run with one connection takes
# a few minutes. The rests are the same 25 s in both runs, so the table
# also gives the least ratio they allow and, marked against the goal, the
# ratio of the fetching alone.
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

for exe in sample-service bench-inputs bench-page_path bench-kind4 bench-http_overhead bench-winhttp_loop bench-window_peak \
  vellbrook-cli vellbrook; do
  [[ -x $bin/$exe.exe ]] || { echo "bench/run.sh: $bin/$exe.exe is missing; build first (./scripts/setup.sh)" >&2; exit 1; }
done
# The interpreter itself, resolved once: a python3 on PATH may be a shim
# (pyenv, a wrapper script) that would run inside every timed process.
python=$(command -v python3 || true)
[[ -n $python ]] && python=$("$python" -c 'import sys; print(sys.executable)' 2>/dev/null || true)
if [[ -z $python || ! -x $python ]]; then
  echo "bench/run.sh: no python3 found: the peer columns and the process figures stay empty" >&2
  python=""
else
  echo "peer: $($python --version 2>&1) at $python (resolved from $(command -v python3)), run natively (not under Wine)"
fi
echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"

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
# in_turn "COMMANDS A" "COMMANDS B": both sides of a pair, A first in odd
# pairs and B first in even ones.
in_turn() {
  if ((pair % 2)); then eval "$1"; eval "$2"; else eval "$2"; eval "$1"; fi
}
# measured SIDE NAME COMMAND...: the whole command as a process: NAME (wall
# s), NAME_cpu (CPU s) and NAME_peak (peak resident set, MiB).
measured() {
  local side=$1 name=$2 figures wall cpu peak status
  shift 2
  [[ -n $python ]] || return 0
  if ! figures=$("$python" "$root/bench/process_figures.py" "$@" 2>>"$work/measured.log"); then figures=""; fi
  read -r wall cpu peak status <<<"$figures"
  if [[ -z $figures || $status != 0 ]]; then
    echo "bench/run.sh: $side $name failed (status ${status:-?}): $*" >&2
    tail -3 "$work/measured.log" >&2
    return 0
  fi
  { echo "$side $pair $name $wall $wall s"; echo "$side $pair ${name}_cpu $cpu $cpu s"
    echo "$side $pair ${name}_peak $peak $peak MiB"; } >>"$results"
}
# compared NAME FILE_A FILE_B: notes whether this pair's outputs are the same.
compared() {
  if [[ ! -s $2 || ! -s $3 ]]; then echo "$1 missing" >>"$work/compared.txt"
  elif cmp -s "$2" "$3"; then echo "$1 same" >>"$work/compared.txt"
  else echo "$1 DIFFERENT" >>"$work/compared.txt"; cp "$2" "$2.pair$pair"; cp "$3" "$3.pair$pair"; fi
}
: >"$work/compared.txt"
# twin HOST OUT KIND ARGS...: sets `twin` to the command of the console
# twin's run as a scheduled task runs it, over the older services (the
# sample service's single answers) unless ARGS choose them. Each run keeps
# its run history, as a user's run does, in a file of its own in OUT: the
# default file of this machine's prefix holds every earlier run of the
# benchmarks and the tests, and grows with each, so the figures would
# depend on how often they ran before.
twin() {
  local services=(--services classic)
  [[ " $* " == *" --services "* ]] && services=()
  twin=("$run" "$bin/vellbrook-cli.exe" collect --kind "$3" --out "Z:$2" --quote-host "$1" --page-host "$1"
        --datacenter-host "$1" --history "Z:$2/history.db" "${services[@]}" "${@:4}")
}

echo "running the compared benchmarks ($rounds pairs) ..."
for pair in $(seq 1 "$rounds"); do
  rm -f "$inputs/page_texts.ours" "$inputs/page_texts.peer" "$inputs/ours/主控成本.txt" "$inputs/peer/主控成本.txt"
  in_turn 'ours bench-page_path "$winputs" 5' 'peer page_path "$inputs" 5'
  [[ -n $python ]] && compared texts "$inputs/page_texts.ours" "$inputs/page_texts.peer"
  in_turn 'ours bench-kind4 "$winputs" 3' 'peer kind4 "$inputs" 3'
  [[ -n $python ]] && compared kind4_export "$inputs/ours/主控成本.txt" "$inputs/peer/主控成本.txt"
  in_turn 'ours bench-http_overhead "$winputs/http_urls.txt" 7' 'peer http "$inputs/http_urls.txt" 3'
done

echo "running kind 2 and kind 4 as processes ($rounds pairs) ..."
mkdir -p "$work/kind2" "$work/kind4" "$work/kind4-peer"
for pair in $(seq 1 "$rounds"); do
  in_turn 'twin "$pages_host" "$work/kind2" 2 --rest-ms 0; measured ours kind2_process "${twin[@]}"' \
          'measured bare kind2_process "$run" "$bin/bench-winhttp_loop.exe" "$winputs/kind2_urls.txt"
           measured peer kind2_process "$python" "$root/bench/peer/peer.py" fetch "$inputs/kind2_urls.txt"'
  # Kind 4 from the console twin: its request, rows and export file.
  rm -f "$work/kind4/主控成本.txt"
  twin "$datacentre_host" "$work/kind4" 4 --rest-ms 0; measured ours kind4_cli "${twin[@]}"
  compared kind4_cli_export "$work/kind4/主控成本.txt" "$inputs/ours/主控成本.txt"
  # The window program at 100,000 rows.
  "$run" "$bin/bench-window_peak.exe" "$datacentre_host" --rows 100000 | tr -d '\r' | tee -a "$work/ours.log" | record ours
done
kind2_lines=$( [[ -f $work/kind2/主营业务.txt ]] && wc -l <"$work/kind2/主营业务.txt" || echo 0)

# The services of today's sites (paged: the stock list in pages of 100, the
# data centre in pages of 500), when the console twin knows them: each
# paged run beside the same run over the older single answers.
# The console twin's options, read whole first (grep -q would end the
# pipe early, which pipefail takes for a failure).
twin_help=$("$run" "$bin/vellbrook-cli.exe" --help 2>/dev/null | tr -d '\r' || true)
paged="no --services"
if [[ $twin_help == *--services* ]]; then
  paged="compared"
  echo "running the paged services against the single answers ($rounds pairs) ..."
  mkdir -p "$work/paged" "$work/single"
  for pair in $(seq 1 "$rounds"); do
    rm -f "$work/paged/主控成本.txt" "$work/single/主控成本.txt"
    in_turn 'twin "http://$pages_host" "$work/paged" 4 --rest-ms 0 --services current; measured paged kind4_services "${twin[@]}"' \
            'twin "http://$pages_host" "$work/single" 4 --rest-ms 0 --services classic; measured single kind4_services "${twin[@]}"'
    compared paged_kind4_export "$work/paged/主控成本.txt" "$work/single/主控成本.txt"
    rm -f "$work/paged/主营业务.txt" "$work/single/主营业务.txt"
    in_turn 'twin "http://$pages_host" "$work/paged" 2 --rest-ms 0 --services current; measured paged kind2_services "${twin[@]}"' \
            'twin "http://$pages_host" "$work/single" 2 --rest-ms 0 --services classic; measured single kind2_services "${twin[@]}"'
    compared paged_kind2_export "$work/paged/主营业务.txt" "$work/single/主营业务.txt"
  done
fi

connections_same="not run"
if [[ $twin_help == *--connections* ]]; then
  echo "running kind 2 with 1 and 4 connections at 20 ms a page, default rests ($connection_rounds pairs) ..."
  mkdir -p "$work/c1" "$work/c4"
  for pair in $(seq 1 "$connection_rounds"); do
    rm -f "$work/c1/主营业务.txt" "$work/c4/主营业务.txt"
    in_turn 'twin "$slow_host" "$work/c1" 2 --connections 1; measured ours connections "${twin[@]}"' \
            'twin "$slow_host" "$work/c4" 2 --connections 4; measured four connections "${twin[@]}"'
    compared connections_export "$work/c1/主营业务.txt" "$work/c4/主营业务.txt"
  done
  connections_same="compared"
else
  connections_same="no --connections"
fi

# "same in N of M pairs" for a comparison of compared(); "not compared"
# when it never ran.
same() {
  awk -v name="$1" '$1 == name { n++; if ($2 == "same") ok++ }
    END { if (!n) print "not compared"; else if (ok == n) printf "same in all %d pairs", n;
          else printf "DIFFERENT in %d of %d pairs", n - ok, n }' "$work/compared.txt"
}
texts_same=$(same texts)
export_same=$(same kind4_export)
cli_same=$(same kind4_cli_export)
conns=$( [[ $connections_same == compared ]] && same connections_export || echo "$connections_same")
paged4=$( [[ $paged == compared ]] && same paged_kind4_export || echo "$paged")
paged2=$( [[ $paged == compared ]] && same paged_kind2_export || echo "$paged")

echo
echo "Ours under Wine, the Python peer natively with $(${python:-echo} --version 2>&1 || true); each side's figure"
echo "is its median over the pairs; the ratio is the median (min) of the per-pair ratios. Load average at the end:"
echo "$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors."
# The connections runs rest at every thousand of their 5,000 records, 5 s
# each and all connections at once, as a user's run does: 25 s in each
# run, whatever the connections.
connection_rests=25
awk -v texts="$texts_same" -v exported="$export_same" -v conns="$conns" -v k2lines="$kind2_lines" \
    -v rests="$connection_rests" \
    -v clisame="$cli_same" -v paged4="$paged4" -v paged2="$paged2" '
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
    row("page path per page; B peer, peer/ours", "ours", "page_path", "peer", "page_path", "r", ">=", 2, "peer/ours >= 2 (" texts ")")
    row("quote list; B peer, peer/ours", "ours", "quote_list", "peer", "quote_list", "r", "", 0, "(no goal)")
    row("kind 4 cold: parse, rows, export; B peer", "ours", "kind4_cold", "peer", "kind4_cold", "a", "<=", 250, "ours <= 250 ms")
    row("  the same, peer/ours", "ours", "kind4_cold", "peer", "kind4_cold", "r", ">=", 3, "peer/ours >= 3 (" exported ")")
    row("  cold parse, peer/ours", "ours", "kind4_cold_parse", "peer", "kind4_cold_parse", "r", "", 0, "")
    row("  cold rows, peer/ours", "ours", "kind4_cold_rows", "peer", "kind4_cold_rows", "r", "", 0, "")
    row("  cold export, peer/ours", "ours", "kind4_cold_export", "peer", "kind4_cold_export", "r", "", 0, "")
    row("kind 4 warm; B peer, peer/ours", "ours", "kind4_warm", "peer", "kind4_warm", "r", "", 0, "(no goal)")
    row("kind 4 peak, bench program; B peer", "ours", "kind4_peak", "peer", "kind4_peak", "a", "", 0, "(the programs below count)")
    row("kind 4 console twin peak (VmHWM); B peer", "ours", "kind4_cli_peak", "peer", "kind4_peak", "a", "<=", 80, "cli <= 80 MiB (" clisame ")")
    row("  its wall (A) and CPU (B)", "ours", "kind4_cli", "ours", "kind4_cli_cpu", "a", "", 0, "request, rows, export file")
    row("window at 100,000 rows (VmHWM); B Wine", "ours", "window_peak", "ours", "window_peak_wine", "a", "<=", 100, "window <= 100 MiB")
    row("  click to message (A), process CPU (B)", "ours", "window_run", "ours", "window_cpu", "a", "", 0, "CPU from the start of the program")
    row("per request; B bare WinHTTP, A-B", "ours", "http_ours", "ours", "http_bare", "-", "<=", 0.2, "ours - bare <= 0.2 ms")
    row("per request; B http.client, A/B", "ours", "http_ours", "peer", "http_peer", "/", "", 0, "(no goal; see the next line)")
    row("  bare WinHTTP (A) / http.client (B)", "ours", "http_bare", "peer", "http_peer", "/", "", 0, "most of a page is WinHTTP under Wine")
    row("kind 2 process; B bare WinHTTP loop, A/B", "ours", "kind2_process", "bare", "kind2_process", "/", "<=", 1.1, "cli/bare <= 1.1 (" k2lines " lines)")
    row("  CPU, A/B", "ours", "kind2_process_cpu", "bare", "kind2_process_cpu", "/", "<=", 1.3, "cli/bare CPU <= 1.3")
    row("  peak resident set, A/B", "ours", "kind2_process_peak", "bare", "kind2_process_peak", "/", "", 0, "")
    row("kind 2 process; B bare Python client, A/B", "ours", "kind2_process", "peer", "kind2_process", "/", "", 0, "(no goal; WinHTTP under Wine)")
    row("  CPU, A/B", "ours", "kind2_process_cpu", "peer", "kind2_process_cpu", "/", "", 0, "")
    row("kind 4 paged (~11 pages) / one answer", "paged", "kind4_services", "single", "kind4_services", "/", "", 0, "(no goal; export " paged4 ")")
    row("  CPU, A/B", "paged", "kind4_services_cpu", "single", "kind4_services_cpu", "/", "", 0, "")
    row("kind 2 paged list (~50 pages) / one list", "paged", "kind2_services", "single", "kind2_services", "/", "", 0, "(no goal; export " paged2 ")")
    row("  CPU, A/B", "paged", "kind2_services_cpu", "single", "kind2_services_cpu", "/", "", 0, "")
    row("connections at 20 ms; A 4, B 1, A/B", "four", "connections", "ours", "connections", "/", "", 0, "default rests (" conns ")")
    row("  CPU, A/B", "four", "connections_cpu", "ours", "connections_cpu", "/", "", 0, "")
    # What the rests leave to the connections: with R seconds of rests in
    # both runs, even a perfect split of the fetching gives (T1 - R) / 4 + R
    # over T1, so 0.3 of the whole run is out of reach of any program; the
    # goal of 0.3 is marked on the fetching, the rests taken off both runs.
    t1 = side("ours", "connections"); t4 = side("four", "connections")
    if (t1 != "" && t4 != "" && t1 > rests) {
      printf "%-42s %s %s  %6.2fx %10s %-36s\n", "  least 4/1 the rests allow; A rests, B 1", fig(rests, "s"), fig(t1, "s"),
             ((t1 - rests) / 4 + rests) / t1, "", "(T1 - rests) / 4 + rests, over T1"
      fetching = (t4 - rests) / (t1 - rests)
      printf "%-42s %s %s  %6.2fx %10s %-36s %s\n", "  the fetching alone (rests off), 4/1", fig(t4 - rests, "s"),
             fig(t1 - rests, "s"), fetching, "", "4/1 <= 0.3 (0.25: a perfect split)", met(fetching, "<=", 0.3)
    }
  }' "$results"
echo "(Per request, ours and the bare loop run turn about in one process; the bare loop does what ours must: same"
echo " proxy mode, headers, time-outs and reads. Under Wine a kept-alive page costs several times what it does natively,"
echo " nearly all of it in Wine's WinHTTP (wineserver round trips per request and read); on Windows that part is native.)"

if ((compared_only)); then exit 0; fi
echo
echo "Other benchmarks (their own figures):"
compared=" bench-inputs bench-page_path bench-kind4 bench-http_overhead bench-winhttp_loop bench-window_peak "
for path in "$bin"/bench-*.exe; do
  exe=$(basename "$path" .exe)
  [[ $compared == *" $exe "* ]] && continue
  echo "== $exe"
  "$run" "$path" | tr -d '\r' || echo "($exe failed)"
done
