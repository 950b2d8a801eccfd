# Sourced by scripts/run-demo.sh and bench/run-load.sh: starts devicesim on
# free loopback ports and reads the ports and test CA it prints.
#   start_devicesim TMPDIR WHO DEVICESIM [devicesim options...]
# Sets sim_pid, port, cdn_port, ca and base; exits 1 naming WHO when the
# simulator does not come up.
start_devicesim() {
    local tmpdir="$1" who="$2" program="$3"
    shift 3
    # Made before the start: the loop below may read them before the
    # background job has opened them, and a failed read ends a set -e script.
    : >"$tmpdir/devicesim.out"
    : >"$tmpdir/devicesim.err"
    "$program" --port 0 "$@" >"$tmpdir/devicesim.out" 2>"$tmpdir/devicesim.err" &
    sim_pid=$!
    port="" cdn_port="" ca=""
    for _ in $(seq 1 100); do
        port="$(sed -n 's/^devicesim listening on port \([0-9]*\)$/\1/p' "$tmpdir/devicesim.out")"
        cdn_port="$(sed -n 's/^devicesim content delivery listening on port \([0-9]*\)$/\1/p' "$tmpdir/devicesim.out")"
        ca="$(sed -n 's/^devicesim test CA \(.*\)$/\1/p' "$tmpdir/devicesim.out")"
        [ -n "$port" ] && [ -n "$cdn_port" ] && [ -n "$ca" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ] || [ -z "$cdn_port" ] || [ -z "$ca" ]; then
        echo "$who: devicesim did not start:" >&2
        cat "$tmpdir/devicesim.err" >&2
        exit 1
    fi
    base="http://127.0.0.1:$port"
}
