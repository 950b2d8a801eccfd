#!/usr/bin/env bash
# Installs what is missing, builds, and runs the big screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target groundscreen

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

echo "demo: the live map is not built yet; running the engine loop headless for 3 seconds." >&2
"$build/app/groundscreen" --packaged "$root/assets" --data "$data" --seconds 3 "$@" </dev/null
