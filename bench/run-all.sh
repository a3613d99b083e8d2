#!/usr/bin/env bash
# Runs every benchmark against the build folder given as $1 and prints their figures.
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
for bench in "$here"/*.sh; do
    [[ $(basename "$bench") == run-all.sh ]] && continue
    echo "== $(basename "$bench" .sh)"
    "$bench" "$build"
done
