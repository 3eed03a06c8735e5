#!/bin/bash
# Checks the message catalogues against the messages the code uses.
#   check_catalogues.sh SOURCE_ROOT
# Every text passed to _ (or marked with N_) in the C++ sources must have a translation in the Czech and Slovak
# catalogues (a missing one fails the check); a missing Spanish one is only reported. In
# every catalogue, each translation must keep the placeholders of its message ("%s", "%d",
# "%r", "%X", "%(name)s"), each message is defined once among the language's .po files (of
# two definitions the first file's would be used without a word) and the catalogue must
# compile.
set -euo pipefail

root="${1:?usage: check_catalogues.sh SOURCE_ROOT}"
required=(cs sk)
reported_only=(es)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$root"
folders=()
for folder in common basic audio net app input dialogs tools; do
    [ -d "$folder" ] && folders+=("$folder")
done
find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort > "$work/sources"
LC_ALL=C.UTF-8 xgettext --keyword=_ --keyword=N_ --language=C++ --from-code=UTF-8 --no-wrap \
    -o "$work/vornix.pot" -f "$work/sources"
[ -f "$work/vornix.pot" ] || : > "$work/vornix.pot"
echo "$(grep -c '^msgid "[^"]' "$work/vornix.pot" || true) messages in the code"

# Prints "msgid<TAB>msgstr" for each translated singular entry of a catalogue, one per line,
# with the C escapes kept as they are (placeholders are compared, not the texts).
entries() {
    msgcat --no-wrap "$1" | awk '
        function flush() { if (id != "" && str != "") print id "\t" str; id = ""; str = "" }
        /^msgid "/   { flush(); id = substr($0, 8, length($0) - 8); state = "id"; next }
        /^msgstr "/  { str = substr($0, 9, length($0) - 9); state = "str"; next }
        /^msgstr\[0\] "/ { str = substr($0, 12, length($0) - 12); state = "str"; next }
        /^"/         { text = substr($0, 2, length($0) - 2)
                       if (state == "id") id = id text; else if (state == "str") str = str text
                       next }
                     { state = "" }
        END          { flush() }'
}

# The sorted placeholders of a text.
placeholders() {
    grep -oE '%(\([A-Za-z_][A-Za-z0-9_]*\))?[sdrxX]' <<<"$1" | LC_ALL=C sort | tr '\n' ' ' || true
}

status=0
for lang in "${required[@]}" "${reported_only[@]}"; do
    # A language's catalogue may be kept in several .po files; they are used as one.
    po="$work/$lang.po"
    is_required=0
    for r in "${required[@]}"; do [ "$r" = "$lang" ] && is_required=1; done
    parts=(data/locales/"$lang"/*.po)
    if [ ! -f "${parts[0]}" ]; then
        echo "$lang: no catalogue in data/locales/$lang"
        [ $is_required = 1 ] && status=1
        continue
    fi
    # Messages defined in more than one file, or twice in one (msgcat refuses that file).
    if ! twice="$(msgcat --more-than=1 --no-wrap "${parts[@]}" 2>&1)"; then
        echo "$lang: a catalogue file cannot be read:"
        sed 's/^/    /' <<<"$twice"
        status=1
        continue
    fi
    twice="$(awk '/^msgid "/ && $0 != "msgid \"\"" { print substr($0, 7) }' <<<"$twice")"
    if [ -n "$twice" ]; then
        echo "$lang: messages defined more than once:"
        while IFS= read -r id; do
            echo "    $id in $(grep -lxF -- "msgid $id" "${parts[@]}" | xargs -n1 basename | paste -sd ' ' -)"
        done <<<"$twice"
        status=1
    fi
    msgcat --use-first --no-wrap -o "$po" "${parts[@]}"
    if ! msgfmt --check-format -o /dev/null "$po"; then
        echo "$lang: the catalogue does not compile"
        status=1
    fi

    # Messages of the code without a translation (missing, empty or fuzzy).
    entries "$po" | cut -f1 | LC_ALL=C sort -u > "$work/translated.$lang"
    msgcat --no-wrap "$work/vornix.pot" | awk '
        function flush() { if (id != "") print id; id = "" }
        /^msgid "/ { flush(); id = substr($0, 8, length($0) - 8); state = "id"; next }
        /^"/       { if (state == "id") id = id substr($0, 2, length($0) - 2); next }
                   { state = "" }
        END        { flush() }' | LC_ALL=C sort -u > "$work/used"
    missing="$(LC_ALL=C comm -23 "$work/used" "$work/translated.$lang")"
    if [ -n "$missing" ]; then
        count="$(wc -l <<<"$missing")"
        if [ $is_required = 1 ]; then
            echo "$lang: $count messages have no translation:"
            status=1
        else
            echo "$lang (reported only): $count messages have no translation:"
        fi
        sed 's/^/    /' <<<"$missing"
    fi

    # Translations that lose or add a placeholder.
    while IFS=$'\t' read -r id str; do
        if [ "$(placeholders "$id")" != "$(placeholders "$str")" ]; then
            echo "$lang: placeholders differ: \"$id\" -> \"$str\""
            status=1
        fi
    done < <(entries "$po")
done

[ $status = 0 ] && echo "catalogues complete"
exit $status
