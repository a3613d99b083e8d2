#!/usr/bin/env bash
# Start-up of the real program on the test X server: time from starting the process to the main
# window's first frame (the program reports it when LIRVANE_BENCH_FIRST_FRAME=1), and peak memory
# (VmHWM) once the window has faded in. Median of several runs. Beside them, measured in the same
# run: espeak-ng starting and rendering the welcome line (to standard output), start to exit, and its
# peak memory.
# Resolution: times 1 ms (the start and the first frame are both read as milliseconds of the
# system clock); memory 1 KiB.
# Usage: startup_bench.sh BUILD_FOLDER   (needs DISPLAY; ./dev bench provides it)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
program=$build/app/lirvane
runs=${LIRVANE_BENCH_RUNS:-7}

[[ -x $program ]] || { echo "startup_bench: build lirvane first"; exit 1; }
[[ -n ${DISPLAY:-} ]] || { echo "startup_bench: no X server (run under scripts/with-test-services.sh)"; exit 1; }

work=$(mktemp -d /tmp/lirvane-startup-bench.XXXXXX)
holder=
cleanup() {
    [[ -n $holder ]] && kill "$holder" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# An X server without clients resets itself and refuses connections meanwhile: keep one open.
if command -v xev >/dev/null; then
    xev -root >/dev/null 2>&1 &
    holder=$!
fi

# A private copy of the program with its own lock folder and settings, like a first start.
mkdir -p "$work/app/encounter" "$work/home/.config"
mkdir -m 700 "$work/run"
cp "$program" "$work/app/"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

frames=()
memory=()
for _ in $(seq "$runs"); do
    rm -f "$work/app/De-rur.ini" "$work/out"
    started=$(date +%s%3N)
    LIRVANE_BENCH_FIRST_FRAME=1 XDG_RUNTIME_DIR=$work/run HOME=$work/home \
        XDG_CONFIG_HOME=$work/home/.config "$work/app/lirvane" >"$work/out" 2>/dev/null &
    pid=$!
    for _ in $(seq 200); do
        grep -q 'first frame at' "$work/out" 2>/dev/null && break
        sleep 0.05
    done
    shown=$(sed -n 's/.*first frame at \([0-9]*\) ms.*/\1/p' "$work/out" | head -n1)
    if [[ -z $shown ]]; then
        kill "$pid" 2>/dev/null
        echo "startup_bench: the window did not appear"
        exit 1
    fi
    frames+=($((shown - started)))
    # Let the fade-in finish, then read the peak so far.
    sleep 1.5
    memory+=($(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"))
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

espeak_times=()
espeak_memory=()
if command -v espeak-ng >/dev/null; then
    for _ in $(seq "$runs"); do
        started=$(date +%s%3N)
        /usr/bin/time -f '%M' -o "$work/time" espeak-ng --stdout -v cmn-latn-pinyin '欢迎使用Lirvane！' >/dev/null
        espeak_times+=($(($(date +%s%3N) - started)))
        espeak_memory+=($(cat "$work/time"))
    done
fi

frame_median=$(printf '%s\n' "${frames[@]}" | median)
memory_median=$(printf '%s\n' "${memory[@]}" | median)
echo "start-up to first frame: median ${frame_median} ms over $runs runs (all: ${frames[*]} ms)"
awk -v kib="$memory_median" -v runs="$runs" \
    'BEGIN { printf "peak memory after start-up (VmHWM): median %.1f MiB over %d runs\n", kib / 1024, runs }'
if ((${#espeak_times[@]} > 0)); then
    echo "espeak-ng --stdout, start to exit: median $(printf '%s\n' "${espeak_times[@]}" | median) ms" \
        "(all: ${espeak_times[*]} ms)"
    awk -v kib="$(printf '%s\n' "${espeak_memory[@]}" | median)" \
        'BEGIN { printf "espeak-ng --stdout, peak memory (maximum resident set): median %.1f MiB\n", kib / 1024 }'
else
    echo "espeak-ng: not installed, no figures beside these"
fi
