#!/bin/bash
# Interactive mode end to end: the real application under the X server of $DISPLAY, keys
# typed into its input field from outside with xdotool, and what it said read back from the
# transcript voice.
#   interactive_e2e.sh PATH_TO_VORNIX_BASIC
# Run it under tests/gui/run_with_xvfb.sh (CTest does).
set -euo pipefail

app="${1:?usage: interactive_e2e.sh PATH_TO_VORNIX_BASIC}"
. "$(dirname "$0")/e2e_support.sh"
start_app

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
# The field is handed to the answer before the prompt is spoken.
wait_heard "Zadejte údaje" "$mark"
mark="$(type_line "6")"
wait_heard "Připraven" "$mark"
mark="$(type_line "PRINT A*7")"
wait_heard "42" "$mark"

question="Program byl změněn. Chcete ho před ukončením uložit? Stiskněte Enter pro Ano, N pro Ne, nebo Escape pro Zrušit."
# Presses the key $1 in the save question's box.
answer_save_question() {
    local box
    box="$(xdotool search --sync --onlyvisible --pid "$app_pid" --name "Uložit změny" | head -n 1)"
    [ -n "$box" ] || fail "no save question box"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    # The X server sends the key to the window now under the pointer.
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool key "$1"
}

# SYSTEM with the program typed line by line: the farewell, then the save question, and no
# "Ready" over it; Escape keeps the window, in interactive mode, and says so.
mark="$(type_line "SYSTEM")"
wait_heard "$question" "$mark"
answer_save_question Escape
wait_heard "Interaktivní režim" "$mark"
said="$(heard | tail -n +"$((mark + 1))" | awk '{ print } $0 == "Interaktivní režim" { exit }' | paste -sd '/' -)"
[ "$said" = "Ahoj/$question/Připraven/Interaktivní režim" ] || fail "SYSTEM then Escape said: $said"
mark="$(type_line "PRINT 6*7")"
wait_heard "42" "$mark"

# SYSTEM ends the application once the question is answered: N closes without saving.
mark="$(type_line "SYSTEM")"
wait_heard "$question" "$mark"
answer_save_question n
wait_until app_ended || fail "the application did not end after SYSTEM"
# A clean end is status 0; under the sanitizers a fault found at the close changes it.
status=0
wait "$app_pid" || status=$?
app_pid=""
if [ "$status" -ne 0 ]; then
    cat "$work/app.log" >&2
    fail "the application ended with status $status after SYSTEM"
fi
echo "PASS"
