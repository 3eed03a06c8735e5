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
. "$(dirname "$0")/e2e_support.sh"
start_app ', "announce_running_on_start": false'

for program_line in '10 POKE 50730,1: PRINT "GO"' '20 K$=KEY$: IF K$="" THEN 20' "30 PRINT ASC(K\$)" "40 GOTO 20"; do
    mark="$(type_line "$program_line")"
    wait_heard "Připraven" "$mark"
done
# The program's first line has run once the switch reads 1 and "GO" is heard; the keys then
# reach KEY$.
mark="$(type_line "RUN")"
wait_heard "GO" "$mark"

# Each key, and the code the program must print for it.
press() {
    local code="$1"
    shift
    local before
    before="$(count_heard)"
    "$@"
    wait_heard "$code" "$before"
}
press 13 xdotool key Return
press 7 xdotool key Delete
press 27 xdotool key Escape
press 8 xdotool key BackSpace
press 65 xdotool key shift+a
# An arrow counts once it has been held for 20 ms (30 ms for Right); a quicker tap sends
# nothing, so each is held a while: these pauses are how long the user holds the keys.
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
stopped() { heard | tail -n +"$((before + 1))" | grep -q "Připraven$"; }
wait_until stopped || fail "Shift+F1 did not stop the program"
if heard | grep -qxF "Virtuální obrazovka"; then fail "Up or Down opened the virtual screen"; fi
echo "PASS"
