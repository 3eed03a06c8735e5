#!/bin/bash
# The catalogue check fails on a message defined twice: in two files of a language
# (Czech) and twice in one file (Slovak); a language whose message is defined once (Spanish)
# is not reported.
#   check_catalogues_test.sh FIXTURE_ROOT
set -uo pipefail
here="$(dirname "$0")"
fixture="${1:?usage: check_catalogues_test.sh FIXTURE_ROOT}"
output="$("$here/check_catalogues.sh" "$fixture" 2>&1)"
status=$?
echo "$output"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -ne 0 ] || fail "the check passed"
grep -qxF 'cs: messages defined more than once:' <<<"$output" || fail "Czech not reported"
grep -qxF '    "Copied, %s characters." in editor.po viewer.po' <<<"$output" || fail "the files not named"
grep -qxF 'sk: a catalogue file cannot be read:' <<<"$output" || fail "Slovak not reported"
if grep -q '^es:' <<<"$output"; then fail "Spanish reported"; fi
echo PASS
