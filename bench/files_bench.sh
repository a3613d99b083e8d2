#!/usr/bin/env bash
# Text and sound files: the import of large text files (time until the text box shows the text,
# peak memory), and rendering into each sound format beside espeak-ng's own wave output on the
# same text.
# Usage: files_bench.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
say=$build/app/lirvane-say
import=$build/bench/text_import_bench
runs=3
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

for tool in "$say" "$import"; do
    [[ -x $tool ]] || { echo "files_bench: build $(basename "$tool") first"; exit 1; }
done
command -v espeak-ng >/dev/null || { echo "files_bench: espeak-ng is not installed"; exit 1; }

work=$(mktemp -d /tmp/lirvane-files-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "Importing a GBK text file (the window's import, and without its size limit)"
for megabytes in 1 10 100; do
    "$import" "$megabytes" import 2>/dev/null
    "$import" "$megabytes" unlimited 2>/dev/null
done

# Elapsed seconds of one command.
seconds() {
    /usr/bin/time -f '%e' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; return 1; }
    cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo
echo "Rendering the GPL 3 with the English voice (median of $runs runs)"
cp /usr/share/common-licenses/GPL-3 "$work/gpl.txt"
times=()
for _ in $(seq $runs); do
    times+=("$(seconds espeak-ng -v en-us -f "$work/gpl.txt" -w "$work/espeak.wav")")
done
reference=$(printf '%s\n' "${times[@]}" | median)
printf '%-22s %6.2f s   (%.0f s of speech)\n' "espeak-ng -w" "$reference" \
    "$(soxi -D "$work/espeak.wav")"
for format in wav flac mp3 ogg opus; do
    times=()
    for _ in $(seq $runs); do
        times+=("$(seconds "$say" --voice "English (America)" -f "$work/gpl.txt" \
            -w "$work/ours.$format")")
    done
    ours=$(printf '%s\n' "${times[@]}" | median)
    printf '%-22s %6.2f s   (%+.1f %% against espeak-ng -w, %d KiB)\n' \
        "lirvane-say -w .$format" "$ours" \
        "$(awk -v a="$ours" -v b="$reference" 'BEGIN { print (a - b) * 100 / b }')" \
        "$(($(stat -c %s "$work/ours.$format") / 1024))"
done
