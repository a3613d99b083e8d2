#!/usr/bin/env bash
# 还原内容 of kept texts of 0.35, 1.4 and 3.5 million characters, with and without blanks: wall
# time, processor time, and the text box's own share (see RestoreTextBench.cpp).
# Usage: restore_text_bench.sh BUILD_FOLDER   (on the test X server when DISPLAY is set, else
# off screen)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
bench=$build/bench/restore_text_bench

[[ -x $bench ]] || { echo "restore_text_bench: build restore_text_bench first"; exit 1; }
[[ -n ${DISPLAY:-} ]] || export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d /tmp/lirvane-restore-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR=$work/run "$bench" 350000 1400000 3500000
