#!/usr/bin/env bash
# Saves made to fail or killed at each of their steps, by fault injection under strace: a
# save always leaves the old file or the new one in place, never neither and never a mix,
# a failure is reported with its reason (never taken for success), and the temporary file
# of a killed save is gone after the next save into that folder. SAVE from BASIC also on a
# file system without hard links.
#   save_faults.sh VBASIC PROGRAM.bas
# Exits 77 (skipped) where the process may not trace others (ptrace refused).
set -u
vbasic="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
program="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

if ! command -v strace >/dev/null; then
    echo "SKIP: strace is not installed"
    exit 77
fi
if ! strace -qq -f -o /dev/null true 2>/dev/null; then
    echo "SKIP: this process may not trace others (ptrace refused)"
    exit 77
fi

old="the old file"
contents() { od -An -tx1 <"$1" | tr -d ' \n'; }
new="$(contents "$program")"
old_bytes="$(printf '%s' "$old" | od -An -tx1 | tr -d ' \n')"
failed_cases=0
case_failed=0
fail() {
    echo "FAIL [$1]: $2"
    case_failed=1
}
temporaries() { find . -maxdepth 1 -name '.vornix-partial-*' | wc -l; }

# name | system calls | injected fault (strace's inject syntax, the first matching call is
# the first one of the save: the driver writes and syncs nothing before) | what the target
# must hold afterwards ("old", "new", "either") | the reported reason (empty: killed)
renames=rename,renameat,renameat2
cases=(
    "the write fails|write|error=ENOSPC:when=1|old|No space left on device"
    "the file's sync fails|fsync|error=EIO:when=1|old|Input/output error"
    "the rename fails|$renames|error=EXDEV|old|Invalid cross-device link"
    "killed at the write|write|signal=SIGKILL:when=1|either|"
    "killed at the file's sync|fsync|signal=SIGKILL:when=1|either|"
    "killed at the rename|$renames|signal=SIGKILL|either|"
    "killed at the folder's sync|fsync|signal=SIGKILL:when=2|either|"
)

# save_with_fault SYSCALLS FAULT: `vbasic save` over the old out.bas with the fault
# injected; sets status.
save_with_fault() {
    rm -f out.bas .vornix-partial-*
    printf '%s' "$old" >out.bas
    # In a subshell of its own, so that the shell does not report the kill.
    (strace -qq -f -o /dev/null -e trace="$1" -e inject="$1:$2" \
        "$vbasic" save "$program" out.bas >stdout 2>stderr; exit $?) 2>/dev/null
    status=$?
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name syscalls fault holds reason <<<"$entry"
    failed_cases=$((failed_cases + case_failed))
    case_failed=0
    save_with_fault "$syscalls" "$fault"
    if [ ! -f out.bas ]; then
        fail "$name" "neither the old file nor the new one is there"
        continue
    fi
    got="$(contents out.bas)"
    if [ "$got" = "$old_bytes" ]; then
        held=old
    elif [ "$got" = "$new" ]; then
        held=new
    else
        fail "$name" "the file holds neither the old bytes nor the new ones"
        continue
    fi
    [ "$holds" = either ] || [ "$holds" = "$held" ] || fail "$name" "the $held file is there, expected the $holds one"
    [ -s stdout ] && fail "$name" "said something on standard output: $(cat stdout)"
    if [ -n "$reason" ]; then
        [ "$status" -eq 1 ] || fail "$name" "exit status $status, expected 1"
        expected="Cannot save file: out.bas: $reason"
        [ "$(cat stderr)" = "$expected" ] || fail "$name" "reported \"$(cat stderr)\", expected \"$expected\""
        [ "$(temporaries)" -eq 0 ] || fail "$name" "a temporary file was left behind"
    else
        [ "$status" -eq 137 ] || fail "$name" "exit status $status, expected 137 (killed)"
        # The next save into the folder puts the new file in place and removes what the
        # killed one left.
        if ! "$vbasic" save "$program" out.bas 2>stderr; then
            fail "$name" "the save after the killed one failed: $(cat stderr)"
        fi
        [ "$(contents out.bas)" = "$new" ] || fail "$name" "the save after the killed one did not write the new file"
        [ "$(temporaries)" -eq 0 ] || fail "$name" "the killed save's temporary file is still there"
    fi
done

# SAVE "name" from BASIC never replaces a file: it places its file by a hard link, by an
# exclusive rename where the file system has no hard links (FAT, exFAT), or over an empty
# file made exclusively where even that is missing.
save_statement='10 PRINT 1
SAVE "game"
'
saved="File 'game.bas' saved."
rm -rf p && mkdir p
printf '%s' "$save_statement" | "$vbasic" exec --programs p >/dev/null
statement_bytes="$(contents p/game.bas)"
links=link,linkat

# name | strace arguments | expected output ("" for a killed run) | the file afterwards
# ("new", "none", "either": none or new)
statement_cases=(
    "SAVE without hard links|-e trace=$links -e inject=$links:error=EPERM|$saved|new"
    "SAVE without hard links or an exclusive rename|-e trace=$links,renameat2 -e inject=$links:error=EPERM -e inject=renameat2:error=EINVAL|$saved|new"
    "SAVE whose name is taken at the last moment|-e trace=$links -e inject=$links:error=EEXIST|ERROR: Cannot save file: p/game.bas: File exists|none"
    "SAVE whose link fails|-e trace=$links -e inject=$links:error=EIO|ERROR: Cannot save file: p/game.bas: Input/output error|none"
    "SAVE killed at the link|-e trace=$links -e inject=$links:signal=SIGKILL||either"
)
for entry in "${statement_cases[@]}"; do
    IFS='|' read -r name arguments output holds <<<"$entry"
    failed_cases=$((failed_cases + case_failed))
    case_failed=0
    rm -rf p && mkdir p
    # shellcheck disable=SC2086  # the arguments are words on purpose
    (printf '%s' "$save_statement" | strace -qq -f -o /dev/null $arguments \
        "$vbasic" exec --programs p >stdout 2>stderr; exit $?) 2>/dev/null
    if [ -f p/game.bas ]; then
        [ "$(contents p/game.bas)" = "$statement_bytes" ] || fail "$name" "the file holds other bytes than the program"
        [ "$holds" = new ] || [ "$holds" = either ] || fail "$name" "a file is there, expected none"
    else
        [ "$holds" = none ] || [ "$holds" = either ] || fail "$name" "no file is there"
    fi
    if [ -n "$output" ]; then
        [ "$(cat stdout)" = "$output" ] || fail "$name" "said \"$(cat stdout)\", expected \"$output\""
        [ "$(cd p && temporaries)" -eq 0 ] || fail "$name" "a temporary file was left behind"
    else
        grep -qxF "$saved" stdout && fail "$name" "the killed SAVE said it had saved"
        rm -f p/game.bas
        printf '%s' "$save_statement" | "$vbasic" exec --programs p >stdout 2>&1
        [ "$(cat stdout)" = "$saved" ] || fail "$name" "the SAVE after the killed one said \"$(cat stdout)\""
        [ "$(cd p && temporaries)" -eq 0 ] || fail "$name" "the killed SAVE's temporary file is still there"
    fi
done

# Saves whose trouble comes after the file is in place, or that overcome it: they report
# the file saved (status 0), say what went wrong at most as a warning, and leave no
# temporary file behind.
# name | system calls | injected fault (the driver opens the program, the folder's listing
# and the temporary file before the folder for its sync) | what standard error says ("" for
# nothing)
saved_cases=(
    "the folder's sync fails|fsync|error=EIO:when=2|Warning: the file is saved, but its folder could not be synced: out.bas: Input/output error"
    "the folder cannot be opened for its sync|openat|error=EACCES:when=4|Warning: the file is saved, but its folder could not be synced: out.bas: Permission denied"
    "the temporary file's lock fails once|flock|error=ENOLCK:when=1|"
)
for entry in "${saved_cases[@]}"; do
    IFS='|' read -r name syscalls fault said <<<"$entry"
    failed_cases=$((failed_cases + case_failed))
    case_failed=0
    save_with_fault "$syscalls" "$fault"
    [ "$status" -eq 0 ] || fail "$name" "exit status $status, expected 0 (saved)"
    [ -f out.bas ] && [ "$(contents out.bas)" = "$new" ] || fail "$name" "the new file is not in place"
    [ "$(cat stderr)" = "$said" ] || fail "$name" "reported \"$(cat stderr)\", expected \"$said\""
    [ "$(temporaries)" -eq 0 ] || fail "$name" "a temporary file was left behind"
done

# SAVE killed between its placeholder and its rename, where neither hard links nor an
# exclusive rename exist (killed at its second rename: the first one makes the temporary
# file name its target): the empty placeholder blocks no SAVE, and the killed SAVE's
# temporary file, the only copy of its program, completes that save instead of being removed.
without_links="-e trace=$links,renameat2,$renames -e inject=$links:error=EPERM -e inject=renameat2:error=EINVAL"
saved_other="File 'other.bas' saved."
placeholder_cases=(
    "the next SAVE has another name|other|$saved_other"
    "the next SAVE has the same name|game|ERROR: File 'p/game.bas' already exists."
)
for entry in "${placeholder_cases[@]}"; do
    IFS='|' read -r name next said <<<"$entry"
    name="SAVE killed over its placeholder, $name"
    failed_cases=$((failed_cases + case_failed))
    case_failed=0
    rm -rf p && mkdir p
    # shellcheck disable=SC2086  # the arguments are words on purpose
    (printf '%s' "$save_statement" | strace -qq -f -o /dev/null $without_links \
        -e inject=rename:signal=SIGKILL:when=2 "$vbasic" exec --programs p >stdout 2>stderr; exit $?) 2>/dev/null
    status=$?
    [ "$status" -eq 137 ] || fail "$name" "exit status $status, expected 137 (killed at the rename)"
    printf '10 PRINT 2\nSAVE "%s"\n' "$next" | strace -qq -f -o /dev/null $without_links \
        "$vbasic" exec --programs p >stdout 2>&1
    [ "$(cat stdout)" = "$said" ] || fail "$name" "the next SAVE said \"$(cat stdout)\", expected \"$said\""
    [ -f p/game.bas ] && [ "$(contents p/game.bas)" = "$statement_bytes" ] ||
        fail "$name" "the killed SAVE's program is not in its file"
    [ "$(cd p && temporaries)" -eq 0 ] || fail "$name" "a temporary file is still there"
done

failed_cases=$((failed_cases + case_failed))
total=$((${#cases[@]} + ${#statement_cases[@]} + ${#saved_cases[@]} + ${#placeholder_cases[@]}))
echo "$((total - failed_cases)) passed, $failed_cases failed"
[ "$failed_cases" -eq 0 ]
