#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  protobuf-compiler libprotobuf-dev
  libcurl4-openssl-dev libssl-dev
  libboost-dev
  nlohmann-json3-dev libsimdjson-dev
  libpugixml-dev libmpg123-dev libvorbis-dev
  libsqlite3-dev
  libstb-dev
  openssl
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  libglfw3-dev libfreetype-dev libharfbuzz-dev fonts-noto-cjk
  xvfb xauth
  libsdl2-dev libspdlog-dev libtinygltf-dev libxss-dev dpkg-dev file
)

# --sanitize: also the compiler and runtime of scripts/sanitize.sh and the fuzzers.
if [ "${1:-}" = "--sanitize" ]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "install-deps: missing packages (${missing[*]}) and not root, no sudo: install them and retry" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get update -qq >/dev/null; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "install-deps: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
