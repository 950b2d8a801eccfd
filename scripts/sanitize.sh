#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer + UndefinedBehaviorSanitizer in
# its own tree and runs it. Any report fails the run.
#   BUILD_DIR  build tree (default build-sanitize)
#   JOBS       build and test parallelism (default 5)
#   CC / CXX   compilers (default clang-14 / clang++-14)
# Extra arguments go to ctest (e.g. -R ErrorRecords).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

build="${BUILD_DIR:-build-sanitize}"
jobs="${JOBS:-5}"
cc="${CC:-clang-14}"
cxx="${CXX:-clang++-14}"

# Line tables only: stacks get file:line, the tree stays small.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -gline-tables-only"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

scripts/install-deps.sh --sanitize

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG $flags" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG $flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
nice cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Mesa's software driver keeps a few blocks reachable only from its own
# globals; EGL unloads it before the leak check, so they read as 240 leaked
# bytes in every test that draws. Loaded from the start, it is never
# unloaded and its blocks stay reachable: no suppression hides anything else.
mesa_driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)"
if [ -n "$mesa_driver" ]; then
  export LD_PRELOAD="$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}"
fi
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 "$@"
