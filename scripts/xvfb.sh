# Sourced by the scripts that run Wine programs without a display of their
# own: `start_xvfb FIRST LAST` starts a private Xvfb on the first free
# display number from FIRST to LAST, exports DISPLAY and sets xvfb_pid (the
# caller stops it); without a free display DISPLAY stays unset.
xvfb_pid=""
start_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 0.5
    if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=":$n"; return 0; fi
    xvfb_pid=""
  done
  return 1
}
