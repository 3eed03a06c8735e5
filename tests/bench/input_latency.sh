#!/bin/bash
# Key echo and PRINT latency of the main window with espeak-ng, under an X server of its own.
#   tests/bench/input_latency.sh [BUILD_DIR] [REPETITIONS]   (default build, 26: a to z)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
bench="$build/bench/input_latency_bench"
[ -x "$bench" ] || { echo "no $bench (cmake --build $build --target input_latency_bench)" >&2; exit 2; }
SDL_AUDIODRIVER=dummy exec "$here/../gui/run_with_xvfb.sh" "$bench" "${2:-26}"
