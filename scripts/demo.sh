#!/usr/bin/env bash
# The sample-school demo: installs what is missing, builds the screen, the
# simulator and the sample school's packages, then runs them together
# (scripts/run-demo.sh): the ground is built and the cars move in the
# status lines on standard error. At the end it writes a picture of the
# ground (headless, software GL) and prints its path; SCREENSHOT_DIR picks
# the folder (default BUILD_DIR/demo).
#   BUILD_DIR=build scripts/demo.sh [--seconds N] [groundscreen options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target groundscreen devicesim_app gs_sample_school

mkdir -p "${SCREENSHOT_DIR:-$build/demo}"
shot="$(cd "${SCREENSHOT_DIR:-$build/demo}" && pwd)/ground.png"
rm -f "$shot"
status=0
scripts/run-demo.sh "$build" --screenshot "$shot" "$@" || status=$?
if [ -f "$shot" ]; then
    echo "demo: screenshot of the ground: $shot"
else
    echo "demo: no screenshot was written" >&2
fi
exit "$status"
