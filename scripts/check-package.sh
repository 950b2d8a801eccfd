#!/usr/bin/env bash
# Builds the Debian package of a build and checks its dependencies and files:
#   scripts/check-package.sh BUILD_DIR [OUT_DIR]
# The .deb stays in OUT_DIR when given (else a temporary folder).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/check-package.sh BUILD_DIR [OUT_DIR]" >&2; exit 2; }
build="$(cd "$1" && pwd)"
if [ $# -ge 2 ]; then
    out="$2"
    mkdir -p "$out"
else
    out="$(mktemp -d "${TMPDIR:-/tmp}/gs-package.XXXXXX")"
    trap 'rm -rf "$out"' EXIT
fi
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
deb="$(ls "$out"/groundscreen_*.deb)"
info="$(dpkg-deb --info "$deb")"
echo "$info"
depends="$(echo "$info" | sed -n 's/^ Depends: //p')"
failed=0
# Package names of this Debian release carry their ABI (libspdlog1.10-fmt9,
# libprotobuf32): the libraries are matched by the start of their name.
for need in fonts-noto-cjk libegl-mesa0 libgl1-mesa-dri libglfw3 libcurl4 libfreetype6 libharfbuzz0b libspdlog \
            libprotobuf libssl libstdc++6; do
    case ", $depends," in
        *", $need"*) ;;
        *) echo "package check: Depends lacks $need" >&2; failed=1 ;;
    esac
done
contents="$(dpkg-deb --contents "$deb")"
for f in ./usr/bin/groundscreen ./usr/bin/devicesim ./usr/share/groundscreen/assets/HttpUrl.json \
         ./usr/share/groundscreen/school/school.json ./usr/lib/systemd/user/groundscreen.service; do
    # A here-string, not a pipe: grep -q stops at the first match, and under
    # pipefail the writer's SIGPIPE would fail the check.
    grep -q " $f\$" <<<"$contents" || { echo "package check: $f is not in the package" >&2; failed=1; }
done
exit "$failed"
