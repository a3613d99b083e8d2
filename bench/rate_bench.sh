#!/usr/bin/env bash
# The rate scale against espeak-ng's speed: for each espeak-ng voice that Lirvane uses, the
# length of one text at words-per-minute values around the ends of its range (espeak-ng's own
# rendering), and for each of Lirvane's voices the length at every rate from -10 to 10
# (lirvane-say -w). Lengths are in samples at 22,050 Hz; every rate should be shorter than the
# one before it.
# Usage: rate_bench.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
say=$build/app/lirvane-say
export LC_ALL=C.UTF-8

[[ -x $say ]] || { echo "rate_bench: build lirvane-say first"; exit 1; }
command -v espeak-ng >/dev/null || { echo "rate_bench: espeak-ng is not installed"; exit 1; }

work=$(mktemp -d /tmp/lirvane-rate-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

chinese="浮云终日行，游子久不至。三夜频梦君，情亲见君意。告归常局促，苦道来不易。"
english="Reading aloud helps people who listen rather than read. A good voice keeps a steady pace."

samples() { echo $(( ($(stat -c %s "$1") - 44) / 2 )); }

echo "espeak-ng -s (words per minute): samples"
for voice in sit/cmn-Latn-pinyin sit/yue gmw/en-US gmw/en; do
    text=$english
    [[ $voice == sit/* ]] && text=$chinese
    line="$voice:"
    for wpm in 70 80 90 400 420 440 448 449 450 460 480 500 550; do
        espeak-ng -v "$voice" -s "$wpm" -w "$work/espeak.wav" "$text"
        line+=" $wpm=$(samples "$work/espeak.wav")"
    done
    echo "  $line"
done

echo "lirvane-say --rate -10..10: samples"
while IFS= read -r voice; do
    text=$english
    [[ $voice == Chinese* ]] && text=$chinese
    line="$voice:"
    previous=
    slower=0
    for rate in $(seq -10 10); do
        "$say" --voice "$voice" --rate "$rate" -w "$work/say.wav" "$text"
        length=$(samples "$work/say.wav")
        [[ -n $previous ]] && ((length >= previous)) && slower=$((slower + 1))
        previous=$length
        line+=" $length"
    done
    echo "  $line (steps not faster: $slower)"
done < <("$say" --list-voices)
