#!/usr/bin/env bash
# Runs every BASIC program of the folder with "vbasic run": NAME.bas or NAME.txt is the
# program, NAME.out its expected standard output and, optionally, NAME.in its standard
# input and NAME.status its expected exit status (0 when absent).
set -u
vbasic="$1"
dir="$2"
failures=0
count=0
shopt -s nullglob
for program in "$dir"/*.bas "$dir"/*.txt; do
    case_name="${program%.*}"
    name="$(basename "$program")"
    if [ ! -f "$case_name.out" ]; then
        echo "FAIL $name: no $(basename "$case_name").out beside it"
        failures=$((failures + 1))
        continue
    fi
    count=$((count + 1))
    stdin_file=/dev/null
    [ -f "$case_name.in" ] && stdin_file="$case_name.in"
    out="$(mktemp)"
    err="$(mktemp)"
    # Each program runs in a fresh folder of its own, which is also its programs folder, so
    # that SAVE finds no file of an earlier run and its messages name "./" paths.
    work="$(mktemp -d)"
    program_path="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
    stdin_path="$(cd "$(dirname "$stdin_file")" && pwd)/$(basename "$stdin_file")"
    (cd "$work" && timeout 60 "$vbasic" run "$program_path" --programs . < "$stdin_path" > "$out" 2> "$err")
    status=$?
    rm -rf "$work"
    want_status=0
    [ -f "$case_name.status" ] && want_status="$(cat "$case_name.status")"
    if [ "$status" != "$want_status" ]; then
        echo "FAIL $name: exit status $status, expected $want_status"
        cat "$err"
        failures=$((failures + 1))
    elif ! diff -u "$case_name.out" "$out"; then
        echo "FAIL $name: standard output differs"
        failures=$((failures + 1))
    fi
    rm -f "$out" "$err"
done
echo "$count programs, $failures failed"
[ "$failures" -eq 0 ] && [ "$count" -gt 0 ]
