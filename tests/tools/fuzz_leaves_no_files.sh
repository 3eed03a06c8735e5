#!/usr/bin/env bash
# A libFuzzer target leaves no file in the system's temporary folder: it runs the given
# inputs in a mount namespace of its own, over an empty temporary folder that must still be
# empty afterwards.
#   fuzz_leaves_no_files.sh TARGET INPUT...
# Exits 77 (skipped) where no mount namespace can be made (it needs root).
set -u
target="$1"
shift
if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP: no mount namespace can be made here"
    exit 77
fi
# The target and its inputs are opened before the empty folder is mounted, and reached
# through those descriptors: they may lie below /tmp themselves (a checkout in /tmp).
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --mount --propagation private bash -c '
    exec 9<"$1" || exit 3
    shift
    inputs=()
    fd=10
    for input in "$@"; do
        eval "exec $fd<\"\$input\"" || exit 3
        inputs+=("/proc/self/fd/$fd")
        fd=$((fd + 1))
    done
    mount -t tmpfs tmpfs /tmp || exit 2
    TMPDIR=/tmp /proc/self/fd/9 -runs=1 "${inputs[@]}" >/dev/null 2>&1 || exit 3
    left="$(ls -A /tmp)"
    [ -z "$left" ] || { echo "FAIL: left in the temporary folder: $left"; exit 1; }
' bash "$target" "$@"
status=$?
[ "$status" -eq 0 ] && echo "$(basename "$target"): no file left behind"
exit "$status"
