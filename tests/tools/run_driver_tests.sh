#!/usr/bin/env bash
# Runs every case of the driver folder: CASE.args holds the driver's arguments (one line,
# relative paths resolved inside the case folder), CASE.stdout the expected output and,
# optionally, CASE.stdin the input, CASE.stderr the expected error output and CASE.status
# the expected exit status (0 when absent).
set -u
vbasic="$1"
dir="$2"
failures=0
count=0
shopt -s nullglob
for args_file in "$dir"/*.args; do
    case_name="${args_file%.args}"
    count=$((count + 1))
    read -r -a args < "$args_file"
    stdin_file=/dev/null
    [ -f "$case_name.stdin" ] && stdin_file="$case_name.stdin"
    out="$(mktemp)"
    err="$(mktemp)"
    (cd "$dir" && "$vbasic" "${args[@]}" < "$stdin_file" > "$out" 2> "$err")
    status=$?
    want_status=0
    [ -f "$case_name.status" ] && want_status="$(cat "$case_name.status")"
    name="$(basename "$case_name")"
    if [ "$status" != "$want_status" ]; then
        echo "FAIL $name: exit status $status, expected $want_status"
        cat "$err"
        failures=$((failures + 1))
    elif [ -f "$case_name.stdout" ] && ! diff -u "$case_name.stdout" "$out"; then
        echo "FAIL $name: standard output differs"
        failures=$((failures + 1))
    elif [ -f "$case_name.stderr" ] && ! diff -u "$case_name.stderr" "$err"; then
        echo "FAIL $name: standard error differs"
        failures=$((failures + 1))
    fi
    rm -f "$out" "$err"
done
echo "$count driver cases, $failures failed"
[ "$failures" -eq 0 ] && [ "$count" -gt 0 ]
