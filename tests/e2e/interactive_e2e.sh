#!/bin/bash
# Interactive mode end to end: the real application under the X server of $DISPLAY, keys
# typed into its input field from outside with xdotool, and what it said read back from the
# transcript voice.
#   interactive_e2e.sh PATH_TO_VORNIX_BASIC
# Run it under tests/gui/run_with_xvfb.sh (CTest does).
set -euo pipefail

app="${1:?usage: interactive_e2e.sh PATH_TO_VORNIX_BASIC}"
work="$(mktemp -d)"
transcript="$work/transcript.jsonl"
app_pid=""
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- transcript:" >&2
    cat "$transcript" >&2 2>/dev/null || true
    exit 1
}

# The utterances heard so far, one per line (line breaks inside an utterance as "|").
heard() {
    [ -f "$transcript" ] || return 0
    python3 -c '
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.strip()
    if line:
        try: print(json.loads(line).get("spoken", "").replace("\n", "|"))
        except ValueError: pass
' "$transcript"
}

# Waits until an utterance equal to $1 has been heard after the first $2 utterances.
wait_heard() {
    local text="$1" after="${2:-0}"
    for _ in $(seq 1 150); do
        if heard | tail -n +"$((after + 1))" | grep -qxF -- "$text"; then return 0; fi
        sleep 0.1
    done
    fail "never heard \"$text\" after utterance $after"
}

count_heard() { heard | wc -l; }

# Types a line into the input field and presses Enter; prints how many utterances were
# heard before the Enter.
type_line() {
    xdotool type --delay 40 -- "$1"
    sleep 0.3
    local before
    before="$(count_heard)"
    xdotool key Return
    echo "$before"
}

export VORNIX_CONFIG_DIR="$work/config"
export VORNIX_VOICE="transcript:$transcript"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mkdir -p "$VORNIX_CONFIG_DIR" "$work/programs"
# As after the first start: no first-start question, no update check, no usage events, and
# the programs folder (SAVE's) inside this test's folder.
cat >"$VORNIX_CONFIG_DIR/settings.json" <<SETTINGS
{"check_updates_on_start": false, "collect_analytics": false, "programs_folder": "$work/programs"}
SETTINGS

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

# The interface starts in Czech: the name and "Ready" are one announcement.
wait_heard "Překladač Vornix Basicu|Připraven"

window="$(xdotool search --sync --onlyvisible --pid "$app_pid" --name "Vornix" | head -n 1)"
[ -n "$window" ] || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Without a window manager the keyboard follows the pointer: click into the input field,
# the bottom control of the window.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 18)) click 1
sleep 0.5

mark="$(type_line "PRINT 2+3")"
wait_heard "5" "$mark"
wait_heard "Připraven" "$mark"

mark="$(type_line '10 PRINT "AHOJ"')"
wait_heard "Připraven" "$mark"
mark="$(type_line "LIST")"
wait_heard '10 PRINT "AHOJ"' "$mark"

mark="$(type_line "RUN")"
wait_heard "AHOJ" "$mark"
wait_heard "Připraven" "$mark"

mark="$(type_line "INPUT A")"
wait_heard "Zadejte údaje" "$mark"
sleep 0.3
mark="$(type_line "6")"
wait_heard "Připraven" "$mark"
mark="$(type_line "PRINT A*7")"
wait_heard "42" "$mark"

# SYSTEM ends the application.
type_line "SYSTEM" >/dev/null
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then fail "the application did not end after SYSTEM"; fi
# A clean end is status 0; under the sanitizers a fault found at the close changes it.
status=0
wait "$app_pid" || status=$?
app_pid=""
if [ "$status" -ne 0 ]; then
    cat "$work/app.log" >&2
    fail "the application ended with status $status after SYSTEM"
fi
echo "PASS"
