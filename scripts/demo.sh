#!/usr/bin/env bash
# The sample-school demo: installs what is missing, builds the screen, the
# simulator and the sample school's packages, then runs them together
# (scripts/run-demo.sh): the ground is built and the cars move in the
# status lines on standard error.
#   BUILD_DIR=build scripts/demo.sh [--seconds N] [groundscreen options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target groundscreen devicesim_app gs_sample_school

exec scripts/run-demo.sh "$build" "$@"
