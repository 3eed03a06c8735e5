#!/usr/bin/env bash
# Runs every case file (*.case) found under the given folders with the console driver.
#   run_cases.sh VBASIC FOLDER...
#
# A case file is a BASIC listing followed by its expectations, each section opened by a line
# that begins with "=== ":
#   === stdout            the lines up to the next section: the expected standard output
#                         (when the section is missing, standard output must be empty)
#   === stderr            the same for standard error (not checked when missing)
#   === status N          the expected exit status (0 when missing)
#   === program FILE      run FILE (a .bas beside the case) instead of the listing
#   === command ARGS...   run "vbasic ARGS..." in the case's folder instead of a program
#   === stdout-bytes FILE standard output must be the bytes of FILE (beside the case)
# NAME.in beside NAME.case is the standard input; without it the input is empty.
#
# A program runs in a fresh folder of its own, which is also its programs folder, so that
# SAVE finds no file of an earlier run and its messages name "./" paths. A listing runs
# twice: as written, and saved by "vbasic save" as a tokenised file and run from that,
# which must meet the same expectations.
set -u
vbasic="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
failures=0
count=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Splits CASE into $parts/program.txt, stdout, stderr and directives (one "key rest" a line).
split_case() {
    local parts="$2"
    rm -rf "$parts"
    mkdir -p "$parts"
    : > "$parts/program.txt"
    : > "$parts/stdout"
    : > "$parts/directives"
    awk -v dir="$parts" '
        BEGIN { section = "program.txt" }
        /^=== / {
            line = substr($0, 5)
            key = line; rest = ""
            if (index(line, " ") > 0) { key = substr(line, 1, index(line, " ") - 1); rest = substr(line, index(line, " ") + 1) }
            print key " " rest > (dir "/directives")
            if (key == "stdout" || key == "stderr") { section = key; printf "" > (dir "/" key) }
            else section = ""
            next
        }
        section != "" { print > (dir "/" section) }
    ' "$1"
}

directive() {
    awk -v key="$2" '$1 == key { sub(/^[^ ]* ?/, ""); print; found = 1; exit } END { exit !found }' "$1/directives"
}

# Runs one program or command; sets status and fills $parts/out and $parts/err.
# run_one PARTS CASE_DIR STDIN PROGRAM_PATH_OR_EMPTY
run_one() {
    local parts="$1" case_dir="$2" stdin_path="$3" program="$4"
    local command
    if command="$(directive "$parts" command)"; then
        local -a args
        read -r -a args <<< "$command"
        (cd "$case_dir" && timeout 60 "$vbasic" "${args[@]}" < "$stdin_path" > "$parts/out" 2> "$parts/err")
        status=$?
        return
    fi
    local work
    work="$(mktemp -d "$scratch/work.XXXXXX")"
    (cd "$work" && timeout 60 "$vbasic" run "$program" --programs . < "$stdin_path" > "$parts/out" 2> "$parts/err")
    status=$?
    rm -rf "$work"
}

# Compares the last run with the expectations; prints why it failed and returns 1.
check_run() {
    local parts="$1" case_dir="$2" label="$3"
    local want_status=0
    if want="$(directive "$parts" status)"; then want_status="$want"; fi
    if [ "$status" != "$want_status" ]; then
        echo "FAIL $label: exit status $status, expected $want_status"
        cat "$parts/err"
        return 1
    fi
    if bytes="$(directive "$parts" stdout-bytes)"; then
        if ! cmp -s "$case_dir/$bytes" "$parts/out"; then
            echo "FAIL $label: standard output differs from the bytes of $bytes"
            return 1
        fi
    elif ! diff -u "$parts/stdout" "$parts/out"; then
        echo "FAIL $label: standard output differs"
        return 1
    fi
    if directive "$parts" stderr > /dev/null && ! diff -u "$parts/stderr" "$parts/err"; then
        echo "FAIL $label: standard error differs"
        return 1
    fi
    return 0
}

while IFS= read -r -d '' case_file; do
    count=$((count + 1))
    case_dir="$(cd "$(dirname "$case_file")" && pwd)"
    name="$(basename "$case_file" .case)"
    label="${case_file#./}"
    parts="$scratch/parts"
    split_case "$case_file" "$parts"
    stdin_path=/dev/null
    [ -f "$case_dir/$name.in" ] && stdin_path="$case_dir/$name.in"

    if program="$(directive "$parts" program)"; then
        run_one "$parts" "$case_dir" "$stdin_path" "$case_dir/$program"
        check_run "$parts" "$case_dir" "$label" || failures=$((failures + 1))
        continue
    fi
    if directive "$parts" command > /dev/null; then
        run_one "$parts" "$case_dir" "$stdin_path" ""
        check_run "$parts" "$case_dir" "$label" || failures=$((failures + 1))
        continue
    fi
    # The listing under the case's own name, so that any message naming it reads the same.
    listing_dir="$(mktemp -d "$scratch/listing.XXXXXX")"
    cp "$parts/program.txt" "$listing_dir/$name.txt"
    run_one "$parts" "$case_dir" "$stdin_path" "$listing_dir/$name.txt"
    if check_run "$parts" "$case_dir" "$label"; then
        # The same program saved as a tokenised file and run from it prints the same.
        if ! "$vbasic" save "$listing_dir/$name.txt" "$listing_dir/$name.bas" 2> "$parts/err"; then
            echo "FAIL $label: the listing could not be saved as a tokenised file"
            cat "$parts/err"
            failures=$((failures + 1))
        else
            run_one "$parts" "$case_dir" "$stdin_path" "$listing_dir/$name.bas"
            check_run "$parts" "$case_dir" "$label (saved and loaded)" || failures=$((failures + 1))
        fi
    else
        failures=$((failures + 1))
    fi
    rm -rf "$listing_dir"
done < <(find "$@" -name '*.case' -print0 | LC_ALL=C sort -z)

echo "$count cases, $failures failed"
[ "$failures" -eq 0 ] && [ "$count" -gt 0 ]
