#!/usr/bin/env bash
# Takes the README's screenshots: starts the built program on a private X server (or the one in
# $DISPLAY when LIRVANE_SCREENSHOT_DISPLAY=1), waits for the fade-in, and saves the main window
# as docs/screenshot.png; reads the welcome text aloud (into the private sound server's null sink)
# and saves the window once the reading has ended as docs/screenshot-finished.png; then opens the
# panel of extra functions with its button and saves the window again as
# docs/screenshot-panel.png.
# Usage: scripts/screenshot.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$root/docs/screenshot.png
panel_output=$root/docs/screenshot-panel.png
finished=$root/docs/screenshot-finished.png

if [[ ${LIRVANE_SCREENSHOT_DISPLAY:-} != 1 ]]; then
    exec env LIRVANE_SCREENSHOT_DISPLAY=1 "$root/scripts/with-test-services.sh" "$0" "$build"
fi
[[ -x $build/app/lirvane ]] || { echo "screenshot: build lirvane first" >&2; exit 1; }

work=$(mktemp -d /tmp/lirvane-screenshot.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# An X server without clients resets itself; keep one connected.
xev -root >/dev/null 2>&1 &
pids+=($!)

# A private copy with the speed slider at its centre, as after a normal first use.
mkdir -p "$work/app/encounter" "$work/home/.config"
mkdir -m 700 "$work/run"
cp "$build/app/lirvane" "$work/app/"
printf '[QMT]\r\nQMT=25\r\n' >"$work/app/De-rur.ini"
LANG=zh_CN.UTF-8 XDG_RUNTIME_DIR=$work/run HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    "$work/app/lirvane" >/dev/null 2>&1 &
pid=$!
pids+=($pid)

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Lirvanev1\.2$' 2>/dev/null | head -n1) &&
        [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
# The fade-in takes about 1.3 s; the mouse stays out of the picture.
xdotool mousemove 0 0
sleep 2
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "screenshot: $output"

# 开 始 朗 读 (where the layout puts it at the window's first size), then the mouse out of the picture again. The status line
# (标签1) shows the reading notice until the reading ends; it changes once more at the end.
status=253x24+121+5
xdotool mousemove --window "$window" 82 432 click 1
xdotool mousemove 0 0
sleep 1
import -window "$window" -crop "$status" "$work/reading.png"
for _ in $(seq 180); do
    sleep 1
    import -window "$window" -crop "$status" "$work/now.png"
    difference=$(compare -metric AE "$work/reading.png" "$work/now.png" null: 2>&1 || true)
    [[ $difference != 0 ]] && break
done
sleep 1
import -window "$window" "$finished"
echo "screenshot: $finished"

# The panel button sits 75 pixels from the right edge; the window widens by 85 pixels.
width() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p'; }
closed_width=$(width)
xdotool mousemove --window "$window" $((closed_width - 75 + 33)) 17 click 1 mousemove 0 0
for _ in $(seq 50); do
    [[ $(width) != "$closed_width" ]] && break
    sleep 0.1
done
[[ $(width) != "$closed_width" ]] || { echo "screenshot: the panel did not open" >&2; exit 1; }
sleep 0.5
import -window "$window" "$panel_output"
echo "screenshot: $panel_output"
