#!/bin/bash
# The first start after an update, end to end: the real application restarted with
# --post-update-focus over settings of an older version speaks the notice, shows its box,
# is answered with Enter from outside, goes on in interactive mode and remembers that the
# notice has been given; a second start says nothing of an update.
#   post_update_e2e.sh PATH_TO_VORNIX_BASIC
# Run it under tests/gui/run_with_xvfb.sh (CTest does).
set -euo pipefail

app="${1:?usage: post_update_e2e.sh PATH_TO_VORNIX_BASIC}"
. "$(dirname "$0")/e2e_support.sh"

export VORNIX_CONFIG_DIR="$work/config"
export VORNIX_VOICE="transcript:$transcript"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Whatever the start fetched would go to a closed port of the loopback.
export VORNIX_SERVER="https://127.0.0.1:9"
mkdir -p "$VORNIX_CONFIG_DIR" "$work/programs"
settings="$VORNIX_CONFIG_DIR/settings.json"
cat >"$settings" <<SETTINGS
{"check_updates_on_start": false, "collect_analytics": false, "programs_folder": "$work/programs", "last_run_version": "1.0"}
SETTINGS

setting() {
    python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$settings" "$1"
}

"$app" --post-update-focus >"$work/app.log" 2>&1 &
app_pid=$!
wait_heard "Aplikace byla úspěšně aktualizována na verzi 1.1. Stiskněte Enter."
box="$(xdotool search --sync --onlyvisible --pid "$app_pid" --name "Aktualizace proběhla úspěšně" | head -n 1)"
[ -n "$box" ] || fail "no notice box"
[ "$(setting first_run_after_update)" = "true" ] || fail "the marker was cleared before the box closed"
mark="$(count_heard)"
# Without a window manager the keyboard follows the pointer: onto the box, then Enter.
eval "$(xdotool getwindowgeometry --shell "$box")"
# The X server sends the key to the window now under the pointer.
xdotool mousemove --sync $((X + 20)) $((Y + 20))
xdotool key Return
wait_heard "Interaktivní režim" "$mark"
[ "$(setting first_run_after_update)" = "false" ] || fail "the marker is still set"
[ "$(setting last_run_version)" = '"1.1"' ] || fail "the version was not stored"
# After the installer's restart the start-up announcement is left out.
if heard | grep -qF "Překladač Vornix Basicu"; then fail "the start-up announcement was made"; fi

# Started again over the same settings, now of this version: the usual start, no notice.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
rm -f "$transcript"
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_heard "Překladač Vornix Basicu|Připraven"
if heard | grep -qF "aktualizována"; then fail "the notice came again"; fi
