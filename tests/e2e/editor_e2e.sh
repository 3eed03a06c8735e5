#!/bin/bash
# The program editor end to end: the real application under the X server of $DISPLAY; F6
# goes to the editor, a short program is typed there from outside with xdotool (each
# character echoed), a line of it in braille chords, and F1 runs it; what it said is read
# back from the transcript voice.
#   editor_e2e.sh PATH_TO_VORNIX_BASIC
# Run it under tests/gui/run_with_xvfb.sh (CTest does).
set -euo pipefail

app="${1:?usage: editor_e2e.sh PATH_TO_VORNIX_BASIC}"
source "$(dirname "$0")/e2e_support.sh"

# Types one character and waits for its echo; a character typed while the previous echo is
# still spoken cuts that one short, so each echo is waited for before the next key.
type_echoed() {
    local text="$1" i c before
    for ((i = 0; i < ${#text}; i++)); do
        c="${text:i:1}"
        before="$(count_heard)"
        xdotool type --delay 0 -- "$c"
        wait_heard "$(spoken "$c")" "$before"
    done
}

# One braille chord: its keys pressed together, then released (the X server hands the
# window every press before the first release). The caller waits for its echo.
chord() {
    local k
    for k in "$@"; do xdotool keydown "$k"; done
    for k in "$@"; do xdotool keyup "$k"; done
}

start_app

mark="$(count_heard)"
xdotool key F6
wait_heard "Režim editoru" "$mark"
# The empty editor's line follows the mode's name.
wait_heard "Prázdný řádek" "$mark"

type_echoed '10 PRINT "AB"'
# Enter says nothing; the window takes it before the keys typed after it.
xdotool key Return

type_echoed '20 PRINT "'
# The braille keyboard: the keys F and D type the chords of dots 1 and 2.
mark="$(count_heard)"
xdotool key ctrl+b
wait_heard "Braillská klávesnice" "$mark"
mark="$(count_heard)"
chord f
wait_heard "$(spoken a)" "$mark"
mark="$(count_heard)"
chord f d
wait_heard "$(spoken b)" "$mark"
# A key outside the chords types its character, without an echo; the window takes it before
# the F1 that follows it.
xdotool type --delay 0 -- '"'

mark="$(count_heard)"
xdotool key F1
wait_heard "AB" "$mark"
wait_heard "ab" "$mark"
echo "PASS"
