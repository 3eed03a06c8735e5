#!/usr/bin/env bash
# Whole-process time and memory of loading and saving a 40 KB program with the console
# driver: the program as a UTF-8 listing and as its tokenised ".bas" file, loaded for a run
# (its first line is END, so the run itself is one line step) and converted by "vbasic save"
# into either form. Each figure is the median of RUNS runs minus the median of the same
# command on a one-line program (process start, the interpreter's set-up, one line step);
# with perf at hand also the processor time the same way (perf stat's task-clock, which a
# busy machine disturbs less than the wall time), and the peak resident memory beside the
# one-line program's. Every output is compared with the bytes of the first run, so a
# faster build that writes other bytes is caught.
#
# usage: tests/bench/load_save_speed.sh [VBASIC]   (default build/bin/vbasic)
# Environment: RUNS (40), SIZE (40960: bytes of the generated listing), KEEP=DIR keeps the
# generated program and its outputs in DIR.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
vbasic="$(realpath "${1:-$here/../../build/bin/vbasic}")"
runs="${RUNS:-40}"
size="${SIZE:-40960}"

if [ ! -x "$vbasic" ]; then
    echo "no vbasic at $vbasic (build the project first)" >&2
    exit 2
fi

if [ -n "${KEEP:-}" ]; then
    work="$KEEP"
    mkdir -p "$work"
else
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi
cd "$work"

# A listing of about SIZE bytes: line 10 ends the run at once; the rest mixes the statements
# of ordinary programs (texts with Czech letters, loops, conditions, string and numeric
# functions, DATA, REM, ON GOTO, POKE and PEEK, INPUT).
LC_ALL=C awk -v target="$size" '
function out(s,   line) { line = sprintf("%d %s", n, s); print line; bytes += length(line) + 1; n += 10 }
BEGIN {
    srand(7); n = 10; bytes = 0
    out("END")
    while (bytes < target) {
        k = int(rand() * 12); a = int(rand() * 900) + 1; b = int(rand() * 50) + 1
        v = sprintf("%c", 65 + int(rand() * 26)); w = sprintf("%c%d", 65 + int(rand() * 26), int(rand() * 10))
        if (k == 0) s = sprintf("PRINT \"Řádek %d: výsledek je\";%s;\" a \";%s*%d", n, v, w, b)
        else if (k == 1) s = sprintf("FOR %s=1 TO %d STEP 2: %s(%s)=%s*%d+%d: NEXT %s", v, b, w, v, v, a, b, v)
        else if (k == 2) s = sprintf("IF %s>%d AND %s<=%d THEN PRINT \"ano\" ELSE GOSUB %d", v, a, w, b, n + 10)
        else if (k == 3) s = sprintf("%s$=LEFT$(B$,%d)+MID$(C$,2,%d)+RIGHT$(D$,1)+CHR$(%d)", v, b % 9 + 1, b % 5 + 1, 64 + b)
        else if (k == 4) s = sprintf("%s=SIN(%s)*3.14159+INT(%s/%d)-SQR(ABS(%s))+%d.%d", v, w, v, b, w, a, b)
        else if (k == 5) s = sprintf("DATA %d,%d.5,\"text %d\",-%d,1E3", a, b, a, b)
        else if (k == 6) s = sprintf("REM co dělá tato část programu: krok %d, hodnota %d", n, a)
        else if (k == 7) s = sprintf("ON %s GOTO %d,%d,%d", v, n + 10, n + 20, n + 30)
        else if (k == 8) s = sprintf("%s=%s+1: IF %s<%d THEN %d", w, w, w, a, n)
        else if (k == 9) s = sprintf("POKE %d,%s: %s=PEEK(%d)+LEN(%s$)", 45000 + a, v, w, 45000 + b, v)
        else if (k == 10) s = sprintf("INPUT \"Zadej číslo\";%s: PRINT TAB(%d);%s", v, b, v)
        else s = sprintf("GOSUB %d: RETURN", n + 100)
        out(s)
    }
}' > big.txt
printf '10 END\n' > tiny.txt
"$vbasic" save big.txt big.bas
"$vbasic" save tiny.txt tiny.bas
echo "program: $(wc -l < big.txt) lines, listing $(wc -c < big.txt) bytes, .bas $(wc -c < big.bas) bytes"

# seconds CMD...: the median wall time of RUNS runs of CMD, its output checked each time.
seconds() {
    local times=() start end first="" out
    for ((i = 0; i < runs; i++)); do
        start=$EPOCHREALTIME
        out="$("$@" | md5sum)"
        end=$EPOCHREALTIME
        if [ -z "$first" ]; then first="$out"; elif [ "$out" != "$first" ]; then
            echo "output changed between runs of: $*" >&2
            exit 1
        fi
        times+=("$(echo "$end - $start" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# cpu_ms CMD...: the mean processor time of RUNS runs in milliseconds, "-" without perf.
cpu_ms() {
    if ! perf stat -r "$runs" -x, -e task-clock -o perf.txt "$@" > /dev/null 2>&1; then
        echo "-"
        return
    fi
    awk -F, '/task-clock/ { print $1 }' perf.txt
}

# peak_kb CMD...: the peak resident memory of one run, in KiB.
peak_kb() {
    /usr/bin/time -f '%M' -o peak.txt "$@" > /dev/null
    cat peak.txt
}

# measure NAME BASELINE_CMD -- CMD: one table row.
measure() {
    local name="$1" base=() cmd=()
    shift
    while [ "$1" != "--" ]; do base+=("$1"); shift; done
    shift
    cmd=("$@")
    local t_base t_cmd c_base c_cmd c_beyond="-" m_base m_cmd
    t_base="$(seconds "${base[@]}")"
    t_cmd="$(seconds "${cmd[@]}")"
    c_base="$(cpu_ms "${base[@]}")"
    c_cmd="$(cpu_ms "${cmd[@]}")"
    if [ "$c_base" != "-" ] && [ "$c_cmd" != "-" ]; then
        c_beyond="$(printf '%.2f' "$(echo "$c_cmd - $c_base" | bc -l)")"
    fi
    m_base="$(peak_kb "${base[@]}")"
    m_cmd="$(peak_kb "${cmd[@]}")"
    printf '%-26s %9.2f %9.2f %9.2f %9s %9d %9d\n' "$name" \
        "$(echo "$t_base * 1000" | bc -l)" "$(echo "$t_cmd * 1000" | bc -l)" \
        "$(echo "($t_cmd - $t_base) * 1000" | bc -l)" "$c_beyond" "$m_base" "$((m_cmd - m_base))"
}

printf '%-26s %9s %9s %9s %9s %9s %9s\n' "" "start ms" "total ms" "beyond ms" "cpu ms" "start KiB" "more KiB"
measure "run listing (.txt)" "$vbasic" run --unpaced tiny.txt -- "$vbasic" run --unpaced big.txt
measure "run tokenised (.bas)" "$vbasic" run --unpaced tiny.bas -- "$vbasic" run --unpaced big.bas
measure "save listing as .bas" "$vbasic" save tiny.txt - -- "$vbasic" save big.txt -
measure "save .bas as .bas" "$vbasic" save tiny.bas - -- "$vbasic" save big.bas -
measure "save .bas as listing" "$vbasic" save tiny.bas out.txt -- "$vbasic" save big.bas out.txt
measure "save listing as listing" "$vbasic" save tiny.txt out.txt -- "$vbasic" save big.txt out.txt
measure "list .bas" "$vbasic" list tiny.bas -- "$vbasic" list big.bas
