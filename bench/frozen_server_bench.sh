#!/usr/bin/env bash
# How long lirvane-say takes when the sound server is frozen (a stopped PulseAudio, and a socket
# that takes connections and never answers) beside a server that is missing: speaking fails, while
# listing voices and rendering into a wave file do not touch the server.
# Usage: frozen_server_bench.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
say=$build/app/lirvane-say
runs=5
export LC_ALL=C.UTF-8
[[ -x $say ]] || { echo "frozen_server_bench: build lirvane-say first"; exit 1; }
command -v pulseaudio >/dev/null || { echo "frozen_server_bench: pulseaudio is not installed"; exit 1; }

work=$(mktemp -d /tmp/lirvane-frozen-bench.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A private server, stopped once it answers.
mkdir -p "$work/pulse"
XDG_RUNTIME_DIR="$work/pulse" HOME="$work/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --system=no --disallow-exit \
    --load="module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
    --load="module-null-sink sink_name=frozen rate=22050 channels=1" >/dev/null 2>&1 &
server=$!
pids+=("$server")
for _ in $(seq 100); do
    PULSE_SERVER="unix:$work/pulse/native" pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
kill -STOP "$server"

addresses=("missing unix:$work/none" "stopped unix:$work/pulse/native")
if command -v python3 >/dev/null; then
    python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(64); time.sleep(600)' \
        "$work/silent" &
    pids+=($!)
    sleep 0.3
    addresses+=("silent unix:$work/silent")
fi

# Median wall time in milliseconds of a command, whatever its status.
median_ms() {
    local times=()
    for _ in $(seq $runs); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "lirvane-say against a sound server that is missing, stopped or silent (median of $runs, ms)"
printf '%-8s %10s %14s %12s\n' server speak --list-voices -w
for entry in "${addresses[@]}"; do
    read -r name address <<<"$entry"
    export PULSE_SERVER=$address
    printf '%-8s %10s %14s %12s\n' "$name" \
        "$(median_ms "$say" "Hello there.")" \
        "$(median_ms "$say" --list-voices)" \
        "$(median_ms "$say" -w "$work/out.wav" "Hello there.")"
done
