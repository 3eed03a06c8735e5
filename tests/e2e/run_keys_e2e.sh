#!/bin/bash
# A running program's keys end to end: the real application under the X server of $DISPLAY,
# a BASIC program that sets memory cell 50730 (Up and Down reach it instead of opening the
# virtual screen) and prints the code of every key KEY$ gives it, and keys typed into the
# window from outside with xdotool. What the program printed is read back from the
# transcript voice.
#   run_keys_e2e.sh PATH_TO_VORNIX_BASIC
# Run it under tests/gui/run_with_xvfb.sh (CTest does).
set -euo pipefail

app="${1:?usage: run_keys_e2e.sh PATH_TO_VORNIX_BASIC}"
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
    for _ in $(seq 1 300); do
        if heard | tail -n +"$((after + 1))" | grep -qxF -- "$text"; then return 0; fi
        sleep 0.1
    done
    fail "never heard \"$text\" after utterance $after"
}

count_heard() { heard | wc -l; }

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
cat >"$VORNIX_CONFIG_DIR/settings.json" <<SETTINGS
{"check_updates_on_start": false, "collect_analytics": false, "programs_folder": "$work/programs",
 "announce_running_on_start": false}
SETTINGS

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_heard "Překladač Vornix Basicu|Připraven"

window="$(xdotool search --sync --onlyvisible --pid "$app_pid" --name "Vornix" | head -n 1)"
[ -n "$window" ] || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Without a window manager the keyboard follows the pointer: click into the input field.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 18)) click 1
sleep 0.5

for program_line in "10 POKE 50730,1" '20 K$=KEY$: IF K$="" THEN 20' "30 PRINT ASC(K\$)" "40 GOTO 20"; do
    mark="$(type_line "$program_line")"
    wait_heard "Připraven" "$mark"
done
# The program's first line has run once the switch reads 1; the keys then reach KEY$.
type_line "RUN" >/dev/null
sleep 1.5

# Each key, and the code the program must print for it.
press() {
    local code="$1"
    shift
    local before
    before="$(count_heard)"
    "$@"
    wait_heard "$code" "$before"
    sleep 0.3
}
press 13 xdotool key Return
press 7 xdotool key Delete
press 27 xdotool key Escape
press 8 xdotool key BackSpace
press 65 xdotool key shift+a
# An arrow counts once it has been held for 20 ms (30 ms for Right); a quicker tap sends
# nothing, so each is held a while.
hold() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; }
press 132 hold Left
press 136 hold Right
press 129 hold Up
press 130 hold Down
press 148 hold shift+Left
press 32 xdotool key space
# Two arrows held together: their combination (133 = 128 + Up 1 + Left 4).
press 133 bash -c 'xdotool keydown Left keydown Up; sleep 0.2; xdotool keyup Up keyup Left'
# Space held, then an arrow: 164 = 128 + Left 4 + Space 32.
press 164 bash -c 'xdotool keydown space; sleep 0.1; xdotool keydown Left; sleep 0.2; xdotool keyup Left keyup space'

# Shift+F1 stops the program; the virtual screen never opened for Up and Down.
before="$(count_heard)"
xdotool key shift+F1
# The interruption is told with "Ready" in one utterance.
stopped=""
for _ in $(seq 1 300); do
    if heard | tail -n +"$((before + 1))" | grep -q "Připraven$"; then stopped=1; break; fi
    sleep 0.1
done
[ -n "$stopped" ] || fail "Shift+F1 did not stop the program"
if heard | grep -qxF "Virtuální obrazovka"; then fail "Up or Down opened the virtual screen"; fi
echo "PASS"
