#!/usr/bin/env bash
# Whole-process speed of the BASIC interpreter beside three other BASIC interpreters of
# Debian (bwbasic, yabasic, brandy), on the same two programs:
#   bm7    the Rugg/Feldman benchmark 7 (arithmetic, GOSUB, a FOR loop over an array, IF),
#          16 program lines per iteration;
#   kloop  K=K+1 and IF K<N THEN back, 2 program lines per iteration.
# A "line step" here is one program line executed, counted from the program text, so every
# interpreter is measured by the same count. Then the paced rate of "vbasic run" (without
# --unpaced) on a plain and on an expression-heavy line, which should be 40000 steps/s.
#
# usage: tests/bench/interpreter_speed.sh [VBASIC]   (default build/bin/vbasic)
# Environment: BM7_ITERATIONS (500000), KLOOP_ITERATIONS (4000000), BWBASIC_DIVISOR (10:
# bwbasic runs a tenth of the iterations, since it is far slower), PACED_STEPS (120000),
# SKIP_PACED=1 to leave the paced measurement out.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
vbasic="${1:-$here/../../build/bin/vbasic}"
bm7_iterations="${BM7_ITERATIONS:-500000}"
kloop_iterations="${KLOOP_ITERATIONS:-4000000}"
bwbasic_divisor="${BWBASIC_DIVISOR:-10}"
paced_steps="${PACED_STEPS:-120000}"

if [ ! -x "$vbasic" ]; then
    echo "no vbasic at $vbasic (build the project first)" >&2
    exit 2
fi

missing=()
for tool in bwbasic yabasic brandy; do command -v "$tool" > /dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# --- The programs, one per dialect ---
# Ours and bwbasic share the classic form. yabasic has no IF ... THEN <line> and its PRINT
# has no ";" between items; brandy draws through SDL, so its result goes out through OSCLI.
bm7_classic() {  # $1 = iterations
    cat << EOF
100 PRINT "S"
200 K=0
210 DIM M(5)
300 K=K+1
310 LET A=K/2*3+4-5
320 GOSUB 820
330 FOR L=1 TO 5
340 M(L)=A
350 NEXT L
400 IF K<$1 THEN 300
500 PRINT "E";K
600 END
820 RETURN
EOF
}
kloop_classic() {
    cat << EOF
10 K=0
20 K=K+1
30 IF K<$1 THEN 20
40 PRINT "E";K
50 END
EOF
}
to_yabasic() { sed -e 's/IF \(.*\) THEN \([0-9]*\)$/IF \1 GOTO \2/' -e 's/PRINT "E";K/PRINT "E ",K/'; }
to_brandy() {
    sed -e 's/PRINT "S"/REM S/' -e "s|PRINT \"E\";K|OSCLI \"echo E \"+STR\$(K)+\" >$work/brandy.out\"|"
}

now() { date +%s.%N; }

# Runs "$@", prints the elapsed seconds; the program's output goes to $work/out.
timed() {
    local start end
    start="$(now)"
    "$@" > "$work/out" 2>&1 < /dev/null
    end="$(now)"
    echo "$end - $start" | bc -l
}

declare -A rate
results=()

measure() {  # name program interpreter iterations lines-per-iteration command...
    local program="$1" interpreter="$2" iterations="$3" per_iteration="$4"
    shift 4
    local seconds steps
    seconds="$(timed "$@")"
    local result
    if [ "$interpreter" = brandy ]; then result="$(cat "$work/brandy.out" 2> /dev/null || true)"; else result="$(cat "$work/out")"; fi
    if ! echo "$result" | grep -Eq "^ *E *${iterations} *$"; then
        echo "$interpreter did not finish $program: $(tail -n 3 "$work/out")" >&2
        return
    fi
    steps=$((iterations * per_iteration))
    rate[$program/$interpreter]="$(echo "$steps / $seconds" | bc -l)"
    printf '%-6s %-8s %10d steps %8.3f s %12.0f steps/s\n' "$program" "$interpreter" "$steps" "$seconds" \
        "${rate[$program/$interpreter]}"
}

for program in bm7 kloop; do
    if [ "$program" = bm7 ]; then iterations="$bm7_iterations" per=16; else iterations="$kloop_iterations" per=2; fi
    small=$((iterations / bwbasic_divisor))
    "${program}_classic" "$iterations" > "$work/$program.txt"
    "${program}_classic" "$small" > "$work/${program}_bw.bas"
    "${program}_classic" "$iterations" | to_yabasic > "$work/$program.yab"
    "${program}_classic" "$iterations" | to_brandy > "$work/$program.bbc"
    rm -f "$work/brandy.out"
    measure "$program" vbasic "$iterations" "$per" "$vbasic" run "$work/$program.txt" --unpaced
    measure "$program" bwbasic "$small" "$per" bwbasic "$work/${program}_bw.bas"
    measure "$program" yabasic "$iterations" "$per" yabasic "$work/$program.yab"
    measure "$program" brandy "$iterations" "$per" env SDL_VIDEODRIVER=dummy brandy -quit "$work/$program.bbc"
done

echo
echo "vbasic steps/s divided by the other interpreter's (above 1: vbasic is faster)"
for program in bm7 kloop; do
    for other in bwbasic yabasic brandy; do
        mine="${rate[$program/vbasic]:-}"
        theirs="${rate[$program/$other]:-}"
        [ -n "$mine" ] && [ -n "$theirs" ] || continue
        printf '%-6s vbasic / %-8s %7.2f\n' "$program" "$other" "$(echo "$mine / $theirs" | bc -l)"
    done
done

[ "${SKIP_PACED:-0}" = 1 ] && exit 0

# --- Paced rate ---
# Every line below is one line step of the run loop (no GOSUB, NEXT or IF branch, which
# take extra steps). The start-up of the process is measured with an empty run and taken off.
echo
echo "paced rate (target 40000 steps/s, within 1 %)"
echo '10 END' > "$work/empty.txt"
startup="$(timed "$vbasic" run "$work/empty.txt")"
paced() {  # name body-line
    local iterations=$(((paced_steps - 2) / 2))
    {
        echo '10 K=0'
        echo "20 $2"
        echo "30 IF K<$iterations THEN 20"
        echo '40 END'
    } > "$work/paced.txt"
    local steps=$((2 + iterations * 2 + 1)) seconds
    seconds="$(timed "$vbasic" run "$work/paced.txt")"
    seconds="$(echo "$seconds - $startup" | bc -l)"
    local steps_per_second
    steps_per_second="$(echo "$steps / $seconds" | bc -l)"
    printf '%-11s %8d steps %8.3f s %10.0f steps/s  %+6.2f %%\n' "$1" "$steps" "$seconds" "$steps_per_second" \
        "$(echo "($steps_per_second - 40000) / 400" | bc -l)"
}
paced plain 'K=K+1'
paced expression 'K=K+1:A=SIN(K)*COS(K)+SQR(K*K+1)/(K+1)^2-INT(K/3)*ABS(K-7)+LEN(STR$(K))'
