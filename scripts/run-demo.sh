#!/usr/bin/env bash
# Runs the sample-school demo from an existing build or an installed tree,
# without installing or building anything:
#   scripts/run-demo.sh BUILD_DIR [--seconds N] [--check] [--follow DEVICE] [groundscreen options...]
#   scripts/run-demo.sh --prefix PREFIX [--seconds N] [--check] [--follow DEVICE] [groundscreen options...]
# Starts devicesim with the sample school on free loopback ports, writes the
# service settings pointing at it into a temporary settings file (the packaged
# assets are never touched), sends the host's start message to groundscreen
# and shows its --status lines. With --prefix the installed programs and data
# under PREFIX are used, and groundscreen finds its packaged folder itself.
# --check: exit 1 unless every car of the sample school appeared and moved.
# --follow DEVICE: the host's start message names that car, so the screen
# opens on its small map, and at 10 s the car makes a mistake whose spoken
# prompt (devicesim's speech tone) plays on the sound device.
# Set DEMO_LOG=FILE to keep groundscreen's full log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/devicesim-start.sh"

usage() {
    echo "usage: scripts/run-demo.sh BUILD_DIR|--prefix PREFIX [--seconds N] [--check] [--follow DEVICE] [groundscreen options...]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
packaged_args=()
if [ "$1" = "--prefix" ]; then
    [ $# -ge 2 ] || usage
    prefix="$(cd "$2" 2>/dev/null && pwd)" || { echo "demo: no install prefix $2" >&2; exit 2; }
    shift 2
    share="$prefix/share/groundscreen"
    groundscreen="$prefix/bin/groundscreen"
    devicesim="$prefix/bin/devicesim"
    packages="$share/school/packages"
    scenario="$share/scenarios/sample-school.json"
    school="$share/school/school.json"
    hint="install the project (cmake --install BUILD --prefix $prefix)"
else
    build="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: no build folder $1" >&2; exit 2; }
    shift
    groundscreen="$build/app/groundscreen"
    devicesim="$build/devicesim/devicesim"
    packages="$build/assets/school/packages"
    scenario="$root/devicesim/scenarios/sample-school.json"
    school="$root/assets/school/school.json"
    packaged_args=(--packaged "$root/assets")
    hint="build the targets groundscreen, devicesim_app and gs_sample_school"
fi
seconds=20
check=0
follow=""
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) [ $# -ge 2 ] || usage; seconds="$2"; shift 2 ;;
        --check) check=1; shift ;;
        --follow) [ $# -ge 2 ] || usage; follow="$2"; shift 2 ;;
        *) extra+=("$1"); shift ;;
    esac
done

for need in "$groundscreen" "$devicesim"; do
    [ -x "$need" ] || { echo "demo: $need is missing; $hint" >&2; exit 1; }
done
for need in "$packages" "$scenario" "$school"; do
    [ -e "$need" ] || { echo "demo: $need is missing; $hint" >&2; exit 1; }
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/gs-demo.XXXXXX")"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "$follow" ]; then
    # The followed car's mistake, first among the scenario's cues.
    # The sample car's call (6 s) moves past it: a prompt during a call plays at volume 0.
    sed -e "s#^\( *\)\"cues\": \[#&\n\1 {\"at\": 10.0, \"kind\": \"error\", \"deviceid\": \"$follow\", \"errDesc\": \"车轮轧线\"},#" \
        -e 's#^\( *\)"at": 6.0,#\1"at": 16.0,#' "$scenario" >"$tmp/scenario.json"
    scenario="$tmp/scenario.json"
    # The check reads the disk driver's file: never one of an earlier run.
    if [ "$check" -eq 1 ] && [ "${SDL_AUDIODRIVER:-}" = "disk" ] && [ -n "${SDL_DISKAUDIOFILE:-}" ]; then
        rm -f "$SDL_DISKAUDIOFILE"
    fi
fi

# The simulator: the service on one port, the content-delivery files over
# https (test CA) on another. Port 0: the ports it prints.
start_devicesim "$tmp" demo "$devicesim" --scenario "$scenario" --school "$school" --packages "$packages" \
    --generated-areas
echo "demo: devicesim serves the sample school at $base (content delivery https://127.0.0.1:$cdn_port)" >&2

school_id="$(sed -n 's/^ *"school": *"\([0-9]*\)".*/\1/p' "$scenario" | head -n 1)"
coach_id="$(sed -n 's/^ *"coach": *"\([0-9]*\)".*/\1/p' "$scenario" | head -n 1)"
cat >"$tmp/settings.json" <<EOF
{
  "livemap.contentDeliveryBase": "https://127.0.0.1:$cdn_port",
  "livemap.contentDeliveryCaFile": "$ca",
  "livemap.contentDeliveryTimeout": "5",
  "content.defaultSchoolId": "$school_id",
  "service.base": "$base"
}
EOF

# The host's start message: coach, school, test environment, every device.
arg="{\\\"drivingSchoolId\\\":\\\"$school_id\\\",\\\"coachId\\\":\\\"$coach_id\\\",\\\"server_env\\\":0,\\\"robotId\\\":\\\"$follow\\\",\\\"liveBroadcast\\\":\\\"0\\\"}"
start="{\"object\":\"RobotSRSysInteractive\",\"method\":\"OnSchoolConfigInfo\",\"arg\":\"$arg\"}"

log="${DEMO_LOG:-$tmp/groundscreen.log}"
status="$tmp/status.txt"
# Standard error (logs and status) goes through the filter; standard output
# (the host calls) into a file.
set +e
printf '%s\n' "$start" |
    "$groundscreen" ${packaged_args[@]+"${packaged_args[@]}"} --data "$tmp/data" --config "$tmp/settings.json" \
        --status --seconds "$seconds" ${extra[@]+"${extra[@]}"} 2>&1 >"$tmp/host-calls.txt" |
    tee "$log" | grep --line-buffered -E '^(status |  car )' | tee "$status" >&2
codes=("${PIPESTATUS[@]}")
set -e
code="${codes[1]}"
if [ "$code" -ne 0 ]; then
    echo "demo: groundscreen exited with $code; the end of its log:" >&2
    tail -n 30 "$log" >&2
    exit "$code"
fi
echo "demo: $(wc -l <"$tmp/host-calls.txt") host calls, for example:" >&2
head -n 3 "$tmp/host-calls.txt" >&2

if [ "$check" -eq 1 ]; then
    # Every roster device of the scenario must appear and change its place.
    devices="$(sed -n 's/^ *"deviceid": *"\([^"]*\)".*/\1/p' "$scenario" | sort -u)"
    [ -z "$follow" ] || devices="$follow"  # the screen shows only the followed car
    failed=0
    for d in $devices; do
        first="$(grep -m 1 -E "^  car $d " "$status" | sed -n 's/.* pos=(\([^)]*\)).*/\1/p')"
        last="$(grep -E "^  car $d " "$status" | tail -n 1 | sed -n 's/.* pos=(\([^)]*\)).*/\1/p')"
        if [ -z "$first" ]; then
            echo "demo check: car $d never appeared" >&2
            failed=1
        elif [ "$first" = "$last" ]; then
            echo "demo check: car $d did not move from ($first)" >&2
            failed=1
        else
            echo "demo check: car $d moved from ($first) to ($last)" >&2
        fi
    done
    if [ -n "$follow" ]; then
        # The mistake's prompt played at full volume; through SDL's disk driver it is in the file.
        if ! grep -q "播报声音大小为1" "$log"; then
            echo "demo check: the spoken prompt of $follow did not play" >&2
            failed=1
        elif [ "${SDL_AUDIODRIVER:-}" = "disk" ] && [ -n "${SDL_DISKAUDIOFILE:-}" ]; then
            if [ ! -f "$SDL_DISKAUDIOFILE" ] || [ "$(tr -d '\000' <"$SDL_DISKAUDIOFILE" | head -c 1 | wc -c)" -eq 0 ]; then
                echo "demo check: the sound device received only silence" >&2
                failed=1
            else
                echo "demo check: the spoken prompt of $follow reached the sound device" >&2
            fi
        else
            echo "demo check: the spoken prompt of $follow played" >&2
        fi
    fi
    # A key read by the code but missing from the settings table.
    if grep -F "is read but not in the settings table" "$log" >&2; then
        echo "demo check: add the keys above to app/settings/ProgramSettings.cpp" >&2
        failed=1
    fi
    [ "$failed" -eq 0 ] || { echo "demo check: failed; the end of the log:" >&2; tail -n 30 "$log" >&2; exit 1; }
fi
