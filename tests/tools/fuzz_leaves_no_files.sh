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
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --mount --propagation private sh -c '
    mount -t tmpfs tmpfs /tmp || exit 2
    target="$1"
    shift
    TMPDIR=/tmp "$target" -runs=1 "$@" >/dev/null 2>&1 || exit 3
    left="$(ls -A /tmp)"
    [ -z "$left" ] || { echo "FAIL: left in the temporary folder: $left"; exit 1; }
' sh "$target" "$@"
status=$?
[ "$status" -eq 0 ] && echo "$(basename "$target"): no file left behind"
exit "$status"
