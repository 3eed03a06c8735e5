# Shared by scripts/run and scripts/test: install what is missing, configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# VORNIX_JOBS limits the build and test jobs, for example when several builds share a machine.
JOBS="${VORNIX_JOBS:-$(nproc 2>/dev/null || echo 4)}"

install_missing_packages() {
    local missing=()
    local pkg
    while read -r pkg; do
        pkg="${pkg%%#*}"
        pkg="$(echo "$pkg" | tr -d '[:space:]')"
        [ -n "$pkg" ] || continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$ROOT/scripts/deps"
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
    install_missing_locales
}

# The locales some tests run under (the catalogue's order under an English and a Czech
# locale), generated when the machine lacks them (a clean Debian has none but C and POSIX).
install_missing_locales() {
    local wanted=(en_US.UTF-8 cs_CZ.UTF-8) missing=() locale have
    # locale -a writes "cs_CZ.utf8" for "cs_CZ.UTF-8".
    have="$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | tr -d '-')"
    for locale in "${wanted[@]}"; do
        grep -qxF "$(echo "$locale" | tr '[:upper:]' '[:lower:]' | tr -d '-')" <<<"$have" ||
            missing+=("$locale")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    echo "Generating locales: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    for locale in "${missing[@]}"; do
        # Uncommented in /etc/locale.gen, or added to it, for locale-gen.
        $sudo sed -i "s/^# *\($locale UTF-8\)\$/\1/" /etc/locale.gen
        grep -qxF "$locale UTF-8" /etc/locale.gen || echo "$locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen
}

# configure DIR [cmake options...]
configure() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@"
}

# build DIR [targets...]: every target when none is named.
build() {
    local dir="$1"
    shift
    local targets=()
    [ "$#" -eq 0 ] || targets=(--target "$@")
    cmake --build "$ROOT/$dir" -j "$JOBS" "${targets[@]}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    configure "$@"
    build "$1"
}
