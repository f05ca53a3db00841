#!/usr/bin/env bash
# Runs the benchmarks and their Python peers on the same inputs and prints
# one table.
#
#   bench/run.sh [--compared-only] [--rounds N]
#
# Starts two sample services on 127.0.0.1 (5,000 stocks for the quote list
# and the company pages, 100,000 for the data-centre document), fetches the
# inputs through the program's own client (bench-inputs), runs every
# compared benchmark under Wine and its peer (bench/peer/peer.py) natively
# with the python3 on PATH, checks that both produced the same texts and
# export file, and prints min and median over the rounds with their ratios.
# Then, unless --compared-only, the other benchmarks print their own
# figures. Build first (./scripts/setup.sh); VELLBROOK_BUILD names another
# build folder. The machine may be shared: read the medians for the noise.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
bin=$build/bin
run=$root/cmake/wine-run.sh
compared_only=0
rounds=""
while (($#)); do
  case $1 in
    --compared-only) compared_only=1 ;;
    --rounds) rounds=$2; shift ;;
    *) echo "usage: bench/run.sh [--compared-only] [--rounds N]" >&2; exit 2 ;;
  esac
  shift
done

for exe in sample-service bench-inputs bench-page_path bench-kind4 bench-http_overhead bench-kind2; do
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

# Starts a sample service of $1 stocks and sets `host` once it listens. It
# runs in this shell (not in a command substitution), so the cleanup knows
# its process and stops it: a service left running would keep the Wine
# prefix busy for the next user.
start_service() {
  local log=$work/service-$1.log
  "$run" "$bin/sample-service.exe" --port 0 --stocks "$1" --idle-exit-seconds 300 </dev/null >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do
    if grep -q "listening on" "$log" 2>/dev/null; then
      host=$(grep -o "127\.0\.0\.1:[0-9]*" "$log" | head -1)
      return
    fi
    sleep 0.1
  done
  echo "bench/run.sh: the sample service ($1 stocks) did not start: $(cat "$log")" >&2
  exit 1
}
start_service 5000
pages_host=$host
start_service 100000
datacentre_host=$host
echo "sample services: $pages_host (5,000 stocks), $datacentre_host (100,000 stocks)"

inputs=$work/inputs
mkdir -p "$inputs"
winputs="Z:$inputs"
"$run" "$bin/bench-inputs.exe" "$pages_host" "$datacentre_host" "$winputs" 300 | tr -d '\r'

results=$work/results.txt
: >"$results"
ours() {  # ours NAME ARGS...: a benchmark under Wine
  "$run" "$bin/$1.exe" "${@:2}" | tr -d '\r' | tee -a "$work/ours.log" | grep "^RESULT" | sed 's/^RESULT/ours/' >>"$results"
}
peer() {  # peer COMMAND ARGS...
  [[ -n $python ]] || return 0
  "$python" "$root/bench/peer/peer.py" "$@" | tee -a "$work/peer.log" | grep "^RESULT" | sed 's/^RESULT/peer/' >>"$results"
}
echo "running the compared benchmarks (rounds: ${rounds:-default}) ..."
ours bench-page_path "$winputs" $rounds
peer page_path "$inputs" $rounds
ours bench-kind4 "$winputs" $rounds
peer kind4 "$inputs" $rounds
ours bench-http_overhead "$winputs/http_urls.txt" $rounds
peer http "$inputs/http_urls.txt" $rounds
ours bench-kind2 "$pages_host" 3
peer kind2 "$inputs" 3

same() {
  if [[ -z $python ]]; then echo "not compared"; elif cmp -s "$1" "$2"; then echo "identical"; else echo "DIFFERENT"; fi
}
texts_same=$(same "$inputs/page_texts.ours" "$inputs/page_texts.peer")
export_same=$(same "$inputs/ours/主控成本.txt" "$inputs/peer/主控成本.txt")

echo
echo "Figures: min / median over the rounds; ours under Wine, the peer natively with $(${python:-echo} --version 2>&1 || true)"
awk -v texts="$texts_same" -v exported="$export_same" '
  { side[$2 "," $1] = 1; mn[$1 "," $2] = $3; md[$1 "," $2] = $4 }
  function fig(s, n) { return ((s "," n) in mn) ? sprintf("%9.3f / %-9.3f", mn[s "," n], md[s "," n]) : sprintf("%21s", "-") }
  function ratio(n,   r) {
    if (!(("ours," n) in md) || !(("peer," n) in md) || md["ours," n] <= 0) return "    -"
    return sprintf("%5.2fx", md["peer," n] / md["ours," n])
  }
  function row(label, n, goal) { printf "%-34s %s %s %s  %s\n", label, fig("ours", n), fig("peer", n), ratio(n), goal }
  END {
    printf "%-34s %21s %21s %6s  %s\n", "work", "ours (ms)", "Python peer (ms)", "peer/ours", "goal"
    row("page path, per company page", "page_path", "peer/ours >= 2 (texts " texts ")")
    row("quote list, decoded and matched", "quote_list", "no slower than before")
    row("kind 4: parse, rows, export", "kind4", "<= 400 ms and peer/ours >= 3 (export file " exported ")")
    row("  of which decoding and parse", "kind4_parse", "")
    row("  of which rows", "kind4_rows", "")
    row("  of which export", "kind4_export", "")
    row("HTTP GET of a 45-60 KB page", "http_ours", "")
    printf "%-34s %s %21s %6s  %s\n", "  bare WinHTTP loop, same pages", fig("ours", "http_bare"), "", "", "ours within 0.2 ms of it"
    printf "%-34s %s\n", "  bare loop handed to a thread", fig("ours", "http_bare_handed")
    if (("ours,http_ours" in md) && ("ours,http_bare" in md))
      printf "%-34s %+9.3f / %+-9.3f\n", "  ours minus bare loop", mn["ours,http_ours"] - mn["ours,http_bare"], md["ours,http_ours"] - md["ours,http_bare"]
    if ("peer,http_peer" in md) printf "%-34s %21s %s\n", "  http.client kept-alive", "", fig("peer", "http_peer")
    if (("ours,kind2" in md) && ("peer,kind2" in md))
      printf "%-34s %s %s %5.2fx  %s\n", "kind 2 end to end, 5,000 stocks (s)", fig("ours", "kind2"), fig("peer", "kind2"),
             md["ours,kind2"] / md["peer,kind2"], "ours/peer <= 1.7"
  }' "$results"

if ((compared_only)); then exit 0; fi
echo
echo "Other benchmarks (their own figures):"
compared=" bench-inputs bench-page_path bench-kind4 bench-http_overhead bench-kind2 "
for path in "$bin"/bench-*.exe; do
  exe=$(basename "$path" .exe)
  [[ $compared == *" $exe "* ]] && continue
  echo "== $exe"
  "$run" "$path" | tr -d '\r' || echo "($exe failed)"
done
