# Sourced by the scripts that work against the sample service:
# `start_sample_service RUNNER PROGRAM ARGS...` starts the service through
# RUNNER (cmake/wine-run.sh) with its standard input a pipe this shell holds
# open on descriptor 3, and waits until it listens: it sets sample_host
# ("127.0.0.1:PORT"), or returns 1 with the service's output on standard
# error. `stop_sample_service` closes the pipe, which stops the service,
# waits for it and removes its folder; the caller's EXIT trap calls it. The
# service also stops by itself after its --idle-exit-seconds.
sample_work="" sample_pid="" sample_host=""
start_sample_service() {
  local runner=$1
  shift
  sample_work=$(mktemp -d)
  mkfifo "$sample_work/stdin"
  "$runner" "$@" <"$sample_work/stdin" >"$sample_work/service.log" 2>&1 &
  sample_pid=$!
  exec 3>"$sample_work/stdin"
  for _ in $(seq 1 600); do
    sample_host=$(sed -n 's/^listening on \([0-9.]*:[0-9]*\).*/\1/p' "$sample_work/service.log" | head -n 1)
    [[ -n "$sample_host" ]] && return 0
    kill -0 "$sample_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$sample_work/service.log" >&2
  return 1
}
stop_sample_service() {
  exec 3>&- || true
  [[ -n "$sample_pid" ]] && wait "$sample_pid" 2>/dev/null || true
  [[ -n "$sample_work" ]] && rm -rf "$sample_work"
  sample_pid="" sample_work=""
}
