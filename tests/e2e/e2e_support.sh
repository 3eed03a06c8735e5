# Shared pieces of the end-to-end scripts, sourced by them: a work folder removed at the
# end with the application stopped, the transcript voice read back, waits on what is heard,
# typing into the input field with xdotool, and starting the real application with settings
# of its own. Needs `app` (the executable's path) set before start_app is called.

support_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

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

# Runs "$@" until it succeeds, looking again every 0.1 s; false once 30 s have passed, a
# limit that only guards against a hang.
wait_until() {
    local deadline=$((SECONDS + 30))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Whether an utterance equal to $1 has been heard after the first $2 utterances.
heard_after() { heard | tail -n +"$(($2 + 1))" | grep -qxF -- "$1"; }

# Waits until an utterance equal to $1 has been heard after the first $2 utterances.
wait_heard() {
    local text="$1" after="${2:-0}"
    wait_until heard_after "$text" "$after" || fail "never heard \"$text\" after utterance $after"
}

count_heard() { heard | wc -l; }

# Whether the application has ended.
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# The spoken form of one character in Czech: its entry in the pronunciation table, else
# the character itself.
spoken() {
    python3 -c '
import json, sys
table = json.load(open(sys.argv[1], encoding="utf-8"))
print(table.get(sys.argv[2], sys.argv[2]))
' "$support_dir/../../data/pronunciation_cs.json" "$1"
}

# Whether the $2 characters typed after utterance $1 have each been echoed, the last one's
# echo ($3) the newest utterance: every key has been taken by then.
echoed() {
    local after
    after="$(heard | tail -n +"$(($1 + 1))")"
    [ "$(printf '%s\n' "$after" | grep -c .)" -ge "$2" ] && [ "$(printf '%s\n' "$after" | tail -n 1)" = "$3" ]
}

# Types a line into the input field and presses Enter once each key has been echoed; prints
# how many utterances were heard before the Enter.
type_line() {
    local before
    before="$(count_heard)"
    xdotool type --delay 40 -- "$1"
    wait_until echoed "$before" "${#1}" "$(spoken "${1: -1}")" || fail "\"$1\" was not echoed"
    before="$(count_heard)"
    xdotool key Return
    echo "$before"
}

# Starts the application as after the first start (no first-start question, no update
# check, no usage events, the programs folder inside the work folder), with the further
# settings members given in $1 (JSON members with a leading comma, or nothing); waits for
# the Czech start-up announcement and clicks into the input field.
start_app() {
    export VORNIX_CONFIG_DIR="$work/config"
    export VORNIX_VOICE="transcript:$transcript"
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    # Should anything be fetched after all, it goes to a closed port of the loopback.
    export VORNIX_SERVER="${VORNIX_SERVER:-https://127.0.0.1:9}"
    mkdir -p "$VORNIX_CONFIG_DIR" "$work/programs"
    cat >"$VORNIX_CONFIG_DIR/settings.json" <<SETTINGS
{"check_updates_on_start": false, "collect_analytics": false, "programs_folder": "$work/programs"${1:-}}
SETTINGS
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    # The interface starts in Czech: the name and "Ready" are one announcement.
    wait_heard "Překladač Vornix Basicu|Připraven"
    local window
    window="$(xdotool search --sync --onlyvisible --pid "$app_pid" --name "Vornix" | head -n 1)"
    [ -n "$window" ] || fail "no main window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Without a window manager the keyboard follows the pointer: click into the input
    # field, the bottom control of the window.
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 18)) click 1
    # An empty line is answered with "Ready" by a prompt that follows the start-up one: once
    # it is heard, the field is the user's and nothing typed into it is cleared away.
    local mark
    mark="$(count_heard)"
    xdotool key Return
    wait_heard "Připraven" "$mark"
}
