#!/usr/bin/env bash
# The espeak-ng service against espeak-ng itself: time to render long texts into wave files
# (Tang poems of fortunes-zh, the GPL 3), peak memory while rendering two hours of speech and
# more, and on a sound server the time from speak to first sound and from stop to silence. Each
# figure is printed beside espeak-ng's own, measured in the same run.
# Resolution: times from /usr/bin/time, 0.01 s; peak memory (maximum resident set), 1 KiB; the
# speech's length, one sample; the sound-server latencies, 5 ms (see SpeechLatencyBench.cpp).
# Usage: speech_bench.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
say=$build/app/lirvane-say
runs=5
export LC_ALL=C.UTF-8

for tool in "$say" "$build/bench/speech_latency_bench"; do
    [[ -x $tool ]] || { echo "speech_bench: build $(basename "$tool") first"; exit 1; }
done
command -v espeak-ng >/dev/null || { echo "speech_bench: espeak-ng is not installed"; exit 1; }

work=$(mktemp -d /tmp/lirvane-speech-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The texts: the Tang poems without their colour codes, and with a blank line (a paragraph break)
# in place of each "%" line between them in the fortune file, which would be read as "percent";
# and the GPL 3.
tang=$(dpkg -L fortunes-zh 2>/dev/null | grep '/tang300$' | head -n1 || true)
gpl=/usr/share/common-licenses/GPL-3
[[ -n $tang && -r $tang ]] || { echo "speech_bench: fortunes-zh is not installed"; exit 1; }
sed -e 's/\x1b\[[0-9;]*m//g' -e 's/^%$//' "$tang" >"$work/tang.txt"
cp "$gpl" "$work/gpl.txt"

# Elapsed seconds and peak memory (KiB) of one command: "seconds kib".
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; return 1; }
    cat "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# render TEXT VOICE_DESCRIPTION ESPEAK_VOICE: median render times side by side.
render() {
    local text=$1 description=$2 espeak_voice=$3 ours=() theirs=()
    for _ in $(seq $runs); do
        ours+=("$(measure "$say" --voice "$description" -f "$work/$text.txt" -w "$work/ours.wav" |
            cut -d' ' -f1)")
        theirs+=("$(measure espeak-ng -v "$espeak_voice" -f "$work/$text.txt" -w "$work/theirs.wav" |
            cut -d' ' -f1)")
    done
    local a b speech
    a=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${theirs[@]}" | median)
    speech=$(soxi -D "$work/ours.wav" 2>/dev/null || echo "?")
    printf '%-10s %-46s lirvane %6.2f s   espeak-ng -w %6.2f s   (%+.1f %%, %.0f s of speech)\n' \
        "$text" "$description" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print (a - b) * 100 / b }')" "$speech"
}

echo "Rendering into a wave file (median of $runs runs)"
render tang "Chinese (Mandarin, Latin letters as Pinyin)" cmn-latn-pinyin
render tang "Chinese (Mandarin, English words in English)" cmn-latn-pinyin
render gpl "English (America)" en-us

echo
echo "Peak memory while rendering (lirvane-say, mixed voice; espeak-ng -w, cmn-latn-pinyin)"
# An eighth of the poems, in whole lines (so no character is cut), and the poems twice.
head -n $(($(wc -l <"$work/tang.txt") / 8)) "$work/tang.txt" >"$work/eighth.txt"
cat "$work/tang.txt" "$work/tang.txt" >"$work/double.txt"
for text in eighth tang double; do
    read -r seconds kib < <(measure "$say" -f "$work/$text.txt" -w "$work/ours.wav")
    read -r their_seconds their_kib < <(measure espeak-ng -v cmn-latn-pinyin -f "$work/$text.txt" -w "$work/theirs.wav")
    printf '%-8s %6.0f s of speech   lirvane peak RSS %7d KiB (%.2f s)   espeak-ng %7d KiB (%.2f s)\n' \
        "$text" "$(soxi -D "$work/ours.wav")" "$kib" "$seconds" "$their_kib" "$their_seconds"
done

echo
echo "On the sound server"
if [[ -n ${PULSE_SERVER:-} ]]; then
    "$build/bench/speech_latency_bench"
else
    "$here/../scripts/with-test-services.sh" "$build/bench/speech_latency_bench"
fi
