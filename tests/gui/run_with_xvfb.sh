#!/bin/bash
# Runs a command under an X server of its own: Xvfb chooses a free display and reports it
# through -displayfd, so GUI tests can run in parallel without racing for a display number.
#   run_with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail

report="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$report" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$report"' EXIT

# The number is written, with a line feed, once the server accepts clients.
for _ in $(seq 1 200); do
    [ "$(wc -l <"$report")" -ge 1 ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display="$(head -n 1 "$report" | tr -d '[:space:]')"
[ -n "$display" ] || { echo "Xvfb reported no display" >&2; exit 1; }

export DISPLAY=":$display"
"$@"
