#!/bin/bash
# SIGTERM (a logout) end to end: the real application ends through its close sequence, with
# no question about the modified program, and the emulated memory it was given is saved.
#   termination_e2e.sh PATH_TO_VORNIX_BASIC
# Run it under tests/gui/run_with_xvfb.sh (CTest does).
set -euo pipefail

app="${1:?usage: termination_e2e.sh PATH_TO_VORNIX_BASIC}"
. "$(dirname "$0")/e2e_support.sh"
start_app

mark="$(type_line "POKE 100,42")"
wait_heard "Připraven" "$mark"
# A program typed line by line: modified, so a close by the user would ask about it.
mark="$(type_line '10 PRINT "AHOJ"')"
wait_heard "Připraven" "$mark"

kill -TERM "$app_pid"
status=0
wait_until app_ended || fail "still running after SIGTERM"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
if heard | grep -q "Program byl změněn"; then fail "the save question was asked"; fi

# The saved image holds the poked cell (the image is a serialised map of address to value).
python3 - "$VORNIX_CONFIG_DIR/ram.dat" <<'CHECK' || fail "ram.dat does not hold the poked cell"
import pickle, sys
with open(sys.argv[1], "rb") as f:
    cells = pickle.load(f)
sys.exit(0 if cells.get(100) == 42 else 1)
CHECK
echo "termination e2e: passed"
