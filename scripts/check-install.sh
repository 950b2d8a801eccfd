#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the demo against the
# installed programs alone:
#   scripts/check-install.sh BUILD_DIR [--seconds N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: scripts/check-install.sh BUILD_DIR [--seconds N]" >&2; exit 2; }
build="$1"
shift
seconds=15
[ "${1:-}" = "--seconds" ] && seconds="$2"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/gs-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/groundscreen bin/devicesim bin/groundscreen-kiosk share/groundscreen/assets/HttpUrl.json \
         share/groundscreen/school/school.json share/groundscreen/settings.example.json \
         share/groundscreen/devicesim/certs/ca.pem lib/systemd/user/groundscreen.service \
         share/groundscreen/kiosk/groundscreen.desktop; do
    [ -e "$prefix/$f" ] || { echo "install check: $f is not installed" >&2; exit 1; }
done
[ -n "$(ls "$prefix/share/groundscreen/school/packages")" ] || {
    echo "install check: the sample school's packages are not installed" >&2
    exit 1
}
"$prefix/bin/groundscreen" --version
# The installed example reads back as a settings file.
"$prefix/bin/groundscreen" --config "$prefix/share/groundscreen/settings.example.json" --print-settings \
    | cmp - "$prefix/share/groundscreen/settings.example.json"

# The installed tree alone: no build folder, no source tree, no --packaged.
cd "$prefix"
"$root/scripts/run-demo.sh" --prefix "$prefix" --seconds "$seconds" --check
