#!/usr/bin/env bash
# The real program under load:
#   bench/run-load.sh CARS SECONDS [--draw] [--build DIR] [groundscreen options...]
# Starts devicesim with the sample school and CARS generated cars sending
# motion samples at 10 Hz, and the real groundscreen against it (settings
# written into a temporary folder, as scripts/run-demo.sh does; the host's
# start message on its standard input). Once every car has joined, measures
# SECONDS of the run and prints the frames per second, the main thread's CPU
# time per frame (utime + stime of /proc/PID/task/PID/stat) and the resident
# memory (VmRSS) at the start and the end of the window. --draw: draws every
# frame off-screen at 1920 x 1080 with the program's drawing settings.
# --build DIR: the build folder (default: build). LOAD_LOG=FILE keeps the log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/devicesim-start.sh"

usage() {
    echo "usage: bench/run-load.sh CARS SECONDS [--draw] [--build DIR] [groundscreen options...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
cars="$1"
seconds="$2"
shift 2
[[ "$cars" =~ ^[0-9]+$ ]] || usage
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] || usage
build="$root/build"
draw=0
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        --draw) draw=1; shift ;;
        --build) [ $# -ge 2 ] || usage; build="$2"; shift 2 ;;
        *) extra+=("$1"); shift ;;
    esac
done
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "load: no build folder" >&2; exit 2; }

groundscreen="$build/app/groundscreen"
devicesim="$build/devicesim/devicesim"
packages="$build/assets/school/packages"
scenario="$root/devicesim/scenarios/sample-school.json"
school="$root/assets/school/school.json"
for need in "$groundscreen" "$devicesim"; do
    [ -x "$need" ] || { echo "load: $need is missing; build the targets groundscreen and devicesim_app" >&2; exit 1; }
done
[ -d "$packages" ] || { echo "load: $packages is missing; build the target gs_sample_school" >&2; exit 1; }

tmp="$(mktemp -d "${TMPDIR:-/tmp}/gs-load.XXXXXX")"
sim_pid=""
gs_pid=""
stop() {
    local pid="$1"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$gs_pid"
    stop "$sim_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_devicesim "$tmp" load "$devicesim" --scenario "$scenario" --school "$school" --packages "$packages" \
    --generated-areas --cars "$cars"

school_id="$(sed -n 's/^ *"school": *"\([0-9]*\)".*/\1/p' "$scenario" | head -n 1)"
coach_id="$(sed -n 's/^ *"coach": *"\([0-9]*\)".*/\1/p' "$scenario" | head -n 1)"
cat >"$tmp/settings.json" <<EOF
{
  "livemap.contentDeliveryBase": "https://127.0.0.1:$cdn_port",
  "livemap.contentDeliveryCaFile": "$ca",
  "livemap.contentDeliveryTimeout": "5",
  "content.defaultSchoolId": "$school_id",
  "service.base": "$base",
  "app.frameLogSeconds": "1"
}
EOF
arg="{\\\"drivingSchoolId\\\":\\\"$school_id\\\",\\\"coachId\\\":\\\"$coach_id\\\",\\\"server_env\\\":0,\\\"robotId\\\":\\\"\\\",\\\"liveBroadcast\\\":\\\"0\\\"}"
printf '%s\n' "{\"object\":\"RobotSRSysInteractive\",\"method\":\"OnSchoolConfigInfo\",\"arg\":\"$arg\"}" >"$tmp/start.txt"

drawing=()
[ "$draw" -eq 1 ] && drawing=(--screenshot "$tmp/last.png")
log="${LOAD_LOG:-$tmp/groundscreen.log}"
"$groundscreen" --packaged "$root/assets" --data "$tmp/data" --config "$tmp/settings.json" \
    ${drawing[@]+"${drawing[@]}"} ${extra[@]+"${extra[@]}"} <"$tmp/start.txt" >"$tmp/host-calls.txt" 2>"$log" &
gs_pid=$!

# The main thread's CPU seconds, frames so far (from the frame log) and VmRSS in MB.
tck="$(getconf CLK_TCK)"
cpu() { awk -v t="$tck" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / t }' "/proc/$gs_pid/task/$gs_pid/stat"; }
frames() { sed -n 's/.*groundscreen: frame \([0-9]*\) at \([0-9.]*\) s.*/\1 \2/p' "$log" | tail -n 1; }
rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$gs_pid/status"; }

# Every car joined (one log line each), then a few seconds to settle.
joined=0
for _ in $(seq 1 1200); do
    kill -0 "$gs_pid" 2>/dev/null || { echo "load: groundscreen ended early:" >&2; tail -n 30 "$log" >&2; exit 1; }
    joined="$(grep -c '开始加载车辆name=' "$log" || true)"
    [ "$joined" -ge "$cars" ] && break
    sleep 0.25
done
[ "$joined" -ge "$cars" ] || { echo "load: only $joined of $cars cars joined" >&2; exit 1; }
sleep 3

read -r f0 t0 <<<"$(frames)"
c0="$(cpu)"
r0="$(rss)"
sleep "$seconds"
read -r f1 t1 <<<"$(frames)"
c1="$(cpu)"
r1="$(rss)"
stop "$gs_pid"
gs_pid=""

awk -v cars="$cars" -v draw="$draw" -v f0="$f0" -v f1="$f1" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" \
    -v r0="$r0" -v r1="$r1" 'BEGIN {
    n = f1 - f0; dt = t1 - t0
    if (n <= 0 || dt <= 0) { print "load: no frames counted"; exit 1 }
    printf "cars=%d drawing=%s seconds=%.1f frames=%d fps=%.1f main_cpu_ms_per_frame=%.2f rss_start_mb=%.1f rss_end_mb=%.1f\n",
        cars, draw ? "1920x1080" : "no", dt, n, n / dt, (c1 - c0) * 1000 / n, r0, r1
}'
