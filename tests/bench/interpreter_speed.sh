#!/usr/bin/env bash
# Whole-process speed of the BASIC interpreter beside three other BASIC interpreters of
# Debian (brandy, yabasic, bwbasic), each benchmark written in each dialect:
#   bm1 .. bm8  the Rugg/Feldman benchmarks (empty FOR loop; IF loop; arithmetic; constants;
#               GOSUB; an inner FOR loop; array stores; ^, LOG and SIN);
#   strings     +, MID$, LEFT$, RIGHT$ and STR$ in a loop;
#   arrays      DIM A(1000) and nested loops over it;
#   gosub       three nested GOSUB levels;
#   deffn       FNB calling FNA;
#   kloop       K=K+1 and IF K<N THEN back;
#   then2       a taken THEN branch of two assignments;
#   rem         a REM line inside an empty loop;
#   ongosub     ON J GOSUB to one of three lines;
#   read        RESTORE and READ A of one DATA constant;
#   recursion   a GOSUB calling itself through IF D<20 THEN GOSUB;
#   bm1one      BM1 with FOR and NEXT on one line;
#   bm1body     BM1 with one statement in its body;
#   concat      B$=A$+"X": A$=B$ on a text of 100 000 characters;
#   prepend     A$="X"+A$ on a text of 100 000 characters (brandy's texts are too short
#               for these two).
# Every run's printed result is checked. Each round prints the load average, the start-up
# of every interpreter (an empty program, the shortest of REPEATS runs), the seconds of
# every interpreter (the shortest of REPEATS runs, which a busy machine disturbs least) and
# the ratio vbasic / peer per iteration with each interpreter's start-up taken off (below
# 1: vbasic is faster). bwbasic runs a
# fraction of the iterations, since it is far slower. Then the paced rate of "vbasic run"
# (without --unpaced) on a plain and on an expression-heavy line, which should be 40000
# line steps/s.
#
# usage: tests/bench/interpreter_speed.sh [VBASIC]   (default build/bin/vbasic)
# Environment: ROUNDS (2), REPEATS (3), SCALE (1: multiplies every iteration count), BWBASIC_DIVISOR (20),
# ONLY (a space-separated list of benchmark names), PACED_STEPS (120000), SKIP_PACED=1 to
# leave the paced measurement out, INSTALL_PEERS=0 to leave out the peers that are not
# installed instead of installing them.
# The peers come from Debian: apt-get install brandy yabasic bwbasic (the script installs
# what is missing when it runs as root). CI never runs benchmarks.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
vbasic="${1:-$here/../../build/bin/vbasic}"
rounds="${ROUNDS:-2}"
repeats="${REPEATS:-3}"
scale="${SCALE:-1}"
bwbasic_divisor="${BWBASIC_DIVISOR:-20}"
paced_steps="${PACED_STEPS:-120000}"
benchmarks="${ONLY:-bm1 bm2 bm3 bm4 bm5 bm6 bm7 bm8 strings arrays gosub deffn kloop then2 rem ongosub read recursion bm1one bm1body concat prepend}"

if [ ! -x "$vbasic" ]; then
    echo "no vbasic at $vbasic (build the project first)" >&2
    exit 2
fi

missing=()
for tool in bwbasic yabasic brandy; do command -v "$tool" > /dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ] && [ "${INSTALL_PEERS:-1}" = 1 ]; then
    echo "installing ${missing[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
interpreters=(vbasic)
for tool in brandy yabasic bwbasic; do
    if command -v "$tool" > /dev/null; then interpreters+=("$tool"); else echo "$tool is not installed: left out" >&2; fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# --- The programs ---
# iterations BENCH: the loop count at SCALE 1 (a tenth to half a second of vbasic each, so
# that the process start of about 5 ms is a small part of it).
iterations() {
    case "$1" in
        bm1) echo 20000000 ;; bm2 | bm3 | bm4) echo 1000000 ;; bm5) echo 800000 ;;
        bm6 | bm7) echo 300000 ;; bm8) echo 400000 ;; strings) echo 200000 ;;
        arrays) echo 300 ;; gosub) echo 300000 ;; deffn) echo 300000 ;; kloop) echo 2000000 ;;
        then2 | rem | ongosub | read | recursion) echo 1000000 ;; bm1one | bm1body) echo 10000000 ;;
        concat | prepend) echo 20000 ;;
        empty) echo 0 ;;
    esac
}
# expected BENCH N: the value the program prints after "E".
expected() {
    case "$1" in
        bm1 | rem | bm1one | bm1body) echo $(($2 + 1)) ;; strings) echo $((7 * $2)) ;; deffn) echo $((2 * $2)) ;;
        then2) echo $((3 * $2)) ;;
        concat | prepend) echo $((100000 + $2)) ;;
        *) echo "$2" ;;
    esac
}

# classic BENCH N: the program in the classic dialect of vbasic and bwbasic. Its last PRINT
# is always `PRINT "E";<result>` and it starts with PRINT "S" where the peers' forms below
# rewrite them.
classic() {
    local n="$2"
    case "$1" in
        bm1) printf '%s\n' '100 PRINT "S"' "200 FOR K=1 TO $n" '300 NEXT K' '400 PRINT "E";K' '500 END' ;;
        bm2 | bm3 | bm4 | bm5 | bm6 | bm7 | bm8)
            local body=()
            case "$1" in
                bm3) body=('310 A=K/K*K+K-K') ;;
                bm4) body=('310 A=K/2*3+4-5') ;;
                bm5) body=('310 A=K/2*3+4-5' '320 GOSUB 820') ;;
                bm6) body=('310 A=K/2*3+4-5' '320 GOSUB 820' '330 FOR L=1 TO 5' '350 NEXT L') ;;
                bm7) body=('310 A=K/2*3+4-5' '320 GOSUB 820' '330 FOR L=1 TO 5' '340 M(L)=A' '350 NEXT L') ;;
                bm8) body=('310 A=K^2' '320 B=LOG(K)' '330 C=SIN(K)') ;;
            esac
            printf '%s\n' '100 PRINT "S"' '200 K=0' '210 DIM M(5)' '300 K=K+1' "${body[@]}" \
                "400 IF K<$n THEN 300" '500 PRINT "E";K' '600 END' '820 RETURN'
            ;;
        strings)
            printf '%s\n' '100 PRINT "S"' '110 T=0' "120 FOR K=10 TO $((n + 9))" '130 A$=STR$(K)' \
                '140 B$=A$+"-"+A$' '150 C$=MID$(B$,2,3)+LEFT$(B$,2)+RIGHT$(B$,2)' '160 T=T+LEN(C$)' \
                '170 NEXT K' '180 PRINT "E";T' '190 END'
            ;;
        arrays)
            printf '%s\n' '100 PRINT "S"' '110 DIM A(1000)' "120 FOR K=1 TO $n" '130 FOR J=1 TO 1000' \
                '140 A(J)=A(J)+J' '150 NEXT J' '160 NEXT K' '170 PRINT "E";A(7)/7' '180 END'
            ;;
        gosub)
            printf '%s\n' '100 PRINT "S"' '110 T=0' "120 FOR K=1 TO $n" '130 GOSUB 300' '140 NEXT K' \
                '150 PRINT "E";T' '160 END' '300 GOSUB 400' '310 RETURN' '400 GOSUB 500' '410 RETURN' \
                '500 T=T+1' '510 RETURN'
            ;;
        deffn)
            printf '%s\n' '100 PRINT "S"' '110 DEF FNA(X)=X*2+1' '120 DEF FNB(X)=FNA(X)-X' '130 T=0' \
                "140 FOR K=1 TO $n" '150 T=T+FNB(1)' '160 NEXT K' '170 PRINT "E";T' '180 END'
            ;;
        kloop) printf '%s\n' '10 K=0' '20 K=K+1' "30 IF K<$n THEN 20" '40 PRINT "E";K' '50 END' ;;
        then2)
            printf '%s\n' '100 PRINT "S"' '110 A=0' '115 B=0' "120 FOR K=1 TO $n" '130 IF K>0 THEN A=A+1: B=B+2' \
                '140 NEXT K' '150 PRINT "E";A+B' '160 END'
            ;;
        rem) printf '%s\n' '100 PRINT "S"' "200 FOR K=1 TO $n" '250 REM NOTHING' '300 NEXT K' '400 PRINT "E";K' '500 END' ;;
        ongosub)
            printf '%s\n' '100 PRINT "S"' '110 T=0' "120 FOR K=1 TO $n" '130 J=K-INT(K/3)*3+1' \
                '140 ON J GOSUB 500,510,520' '150 NEXT K' '160 PRINT "E";T' '170 END' '500 T=T+1' '505 RETURN' \
                '510 T=T+1' '515 RETURN' '520 T=T+1' '525 RETURN'
            ;;
        read)
            printf '%s\n' '100 PRINT "S"' '110 T=0' "120 FOR K=1 TO $n" '130 RESTORE' '140 READ A' '150 T=T+A' \
                '160 NEXT K' '170 PRINT "E";T' '180 END' '190 DATA 1'
            ;;
        recursion)
            # N calls, twenty deep each time.
            printf '%s\n' '100 PRINT "S"' '110 T=0' "120 FOR K=1 TO $((n / 20))" '130 D=0' '140 GOSUB 300' \
                '150 NEXT K' '160 PRINT "E";T' '170 END' '300 D=D+1' '305 T=T+1' '310 IF D<20 THEN GOSUB 300' '320 RETURN'
            ;;
        concat | prepend)
            # A$ is first made of 1000 pieces of 100 characters.
            local piece="" statement='130 B$=A$+"X": A$=B$'
            for _ in 1 2 3 4 5 6 7 8 9 10; do piece="${piece}XXXXXXXXXX"; done
            [ "$1" = prepend ] && statement='130 A$="X"+A$'
            printf '%s\n' '100 PRINT "S"' '105 A$=""' '110 FOR K=1 TO 1000' '112 A$=A$+"'"$piece"'"' '114 NEXT K' \
                "120 FOR K=1 TO $n" "$statement" '140 NEXT K' '150 PRINT "E";LEN(A$)' '160 END'
            ;;
        bm1one) printf '%s\n' '100 PRINT "S"' "200 FOR K=1 TO $n: NEXT K" '400 PRINT "E";K' '500 END' ;;
        bm1body) printf '%s\n' '100 PRINT "S"' "200 FOR K=1 TO $n" '250 A=K' '300 NEXT K' '400 PRINT "E";K' '500 END' ;;
        # The start-up: a program that only reports.
        empty) printf '%s\n' '100 PRINT "S"' '400 PRINT "E";0' '500 END' ;;
    esac
}

# yabasic: IF ... GOTO for IF ... THEN <line>, "," between PRINT items, functions as subs.
yabasic_form() {
    if [ "$1" = deffn ]; then
        printf '%s\n' 't=0' "for k=1 to $2" 't=t+fnb(1)' 'next k' 'print "E ",t' 'end' \
            'sub fna(x)' 'return x*2+1' 'end sub' 'sub fnb(x)' 'return fna(x)-x' 'end sub'
        return
    fi
    # A branch of statements ends with ENDIF; a branch of one GOSUB is the short IF.
    classic "$1" "$2" | sed -e 's/IF \(.*\) THEN \([0-9]*\)$/IF \1 GOTO \2/' -e 's/PRINT "E";\(.*\)$/PRINT "E ",\1/' \
        -e 's/IF \(.*\) THEN GOSUB \([0-9]*\)$/IF \1 GOSUB \2/' -e 's/\(IF .* THEN .*=.*\)$/\1: ENDIF/'
}

# brandy draws through SDL, so its result goes out through OSCLI; its functions stand after END.
brandy_form() {
    local report="OSCLI \"echo E \"+STR\$(\\1)+\" >$work/brandy.out\""
    if [ "$1" = deffn ]; then
        printf '%s\n' 'T=0' "FOR K=1 TO $2" 'T=T+FNB(1)' 'NEXT K' "OSCLI \"echo E \"+STR\$(T)+\" >$work/brandy.out\"" \
            'END' 'DEF FNA(X)=X*2+1' 'DEF FNB(X)=FNA(X)-X'
        return
    fi
    classic "$1" "$2" | sed -e 's/PRINT "S"/REM S/' -e "s|PRINT \"E\";\\(.*\\)\$|$report|"
}

now() { date +%s.%N; }

# Runs "$@" and prints the elapsed seconds; the output goes to $work/out.
timed() {
    local start end
    start="$(now)"
    "$@" > "$work/out" 2>&1 < /dev/null
    end="$(now)"
    echo "$end - $start" | bc -l
}

# run_once BENCH INTERPRETER N: the seconds of one run, or nothing when the result is wrong.
run_once() {
    local bench="$1" interpreter="$2" n="$3" seconds result
    # A text of brandy's dialect holds at most 65535 characters.
    case "$interpreter:$bench" in brandy:concat | brandy:prepend) return ;; esac
    rm -f "$work/brandy.out"
    case "$interpreter" in
        vbasic) classic "$bench" "$n" > "$work/p.txt"; seconds="$(timed "$vbasic" run "$work/p.txt" --unpaced)" ;;
        bwbasic) classic "$bench" "$n" > "$work/p.bas"; seconds="$(timed bwbasic "$work/p.bas")" ;;
        yabasic) yabasic_form "$bench" "$n" > "$work/p.yab"; seconds="$(timed yabasic "$work/p.yab")" ;;
        brandy) brandy_form "$bench" "$n" > "$work/p.bbc"
            seconds="$(timed env SDL_VIDEODRIVER=dummy brandy -quit "$work/p.bbc")" ;;
    esac
    if [ "$interpreter" = brandy ]; then result="$(cat "$work/brandy.out" 2> /dev/null || true)"; else result="$(cat "$work/out")"; fi
    if ! echo "$result" | grep -Eq "^ *E *$(expected "$bench" "$n") *$"; then
        echo "$interpreter gave a wrong result for $bench: $(echo "$result" | tail -n 3)" >&2
        return
    fi
    echo "$seconds"
}

# run BENCH INTERPRETER N: the shortest seconds of REPEATS runs and N, or nothing when a
# result is wrong.
run() {
    local best="" seconds
    for _ in $(seq 1 "$repeats"); do
        seconds="$(run_once "$@")"
        [ -n "$seconds" ] || return
        if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best="$seconds"; fi
    done
    echo "$best $3"
}

for round in $(seq 1 "$rounds"); do
    echo "round $round: load average $(cut -d' ' -f1-3 /proc/loadavg)"
    declare -A startup=()
    for interpreter in "${interpreters[@]}"; do
        measured="$(run empty "$interpreter" 0)"
        startup[$interpreter]="${measured% *}"
    done
    echo "start-up (an empty program): vbasic ${startup[vbasic]:-nan} brandy ${startup[brandy]:-nan}" \
        "yabasic ${startup[yabasic]:-nan} bwbasic ${startup[bwbasic]:-nan} s"
    echo "shortest seconds of $repeats runs (bwbasic: for 1/$bwbasic_divisor of the iterations), ratio vbasic/peer per iteration, start-up taken off"
    printf '%-9s %9s %8s %8s %8s %8s | %8s %8s %8s\n' bench iter vbasic brandy yabasic bwbasic \
        /brandy /yabasic /bwbasic
    for bench in $benchmarks; do
        n=$(($(iterations "$bench") * scale))
        small=$((n / bwbasic_divisor))
        [ "$bench" != recursion ] || small=$((small / 20 * 20))
        [ "$small" -gt 0 ] || small=1
        declare -A seconds=() per=()
        for interpreter in "${interpreters[@]}"; do
            count="$n"
            [ "$interpreter" = bwbasic ] && count="$small"
            measured="$(run "$bench" "$interpreter" "$count" || true)"
            [ -n "$measured" ] || continue
            seconds[$interpreter]="${measured% *}"
            per[$interpreter]="$(echo "(${measured% *} - ${startup[$interpreter]:-0}) / ${measured#* }" | bc -l)"
        done
        ratio() { if [ -n "${per[vbasic]:-}" ] && [ -n "${per[$1]:-}" ]; then echo "${per[vbasic]} / ${per[$1]}" | bc -l; else echo nan; fi; }
        printf '%-9s %9d %8.3f %8.3f %8.3f %8.3f | %8.3f %8.3f %8.4f\n' "$bench" "$n" \
            "${seconds[vbasic]:-nan}" "${seconds[brandy]:-nan}" "${seconds[yabasic]:-nan}" "${seconds[bwbasic]:-nan}" \
            "$(ratio brandy)" "$(ratio yabasic)" "$(ratio bwbasic)"
        unset seconds per
    done
    unset startup
    echo
done

[ "${SKIP_PACED:-0}" = 1 ] && exit 0

# --- Paced rate ---
# Every line below is one line step of the run loop (no GOSUB, NEXT or IF branch, which
# take extra steps). The start-up of the process is measured with an empty run and taken off.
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
