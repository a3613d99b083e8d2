#!/usr/bin/env bash
# `cmake --install` into a staging folder: the files a desktop expects, where it expects them,
# accepted by the desktop's own validators, and both programs answer --version.
# Usage: install-layout.sh <build folder> <version>
set -euo pipefail
build=$1 version=$2
id=io.github.lirvane.Lirvane
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

stage=$(mktemp -d /tmp/lirvane-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

expected=$(sort <<EOF2
usr/bin/lirvane
usr/bin/lirvane-say
usr/share/applications/$id.desktop
usr/share/icons/hicolor/16x16/apps/$id.png
usr/share/icons/hicolor/24x24/apps/$id.png
usr/share/icons/hicolor/32x32/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/64x64/apps/$id.png
usr/share/icons/hicolor/128x128/apps/$id.png
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/lirvane-say.1
usr/share/metainfo/$id.metainfo.xml
EOF2
)
actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [[ $actual != "$expected" ]]; then
    echo "installed files differ from the expected list:"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi

# Each PNG is as large as the folder it sits in says.
for png in "$stage"/usr/share/icons/hicolor/*x*/apps/$id.png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    read -r width height < <(python3 - "$png" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
print(*struct.unpack(">II", head[16:24]))
PY
)
    [[ "${width}x${height}" == "$folder" ]] || { echo "$png is ${width}x${height}"; exit 1; }
done

desktop-file-validate "$stage/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml"
grep -q "<release version=\"$version\"" "$stage/usr/share/metainfo/$id.metainfo.xml" ||
    { echo "the metainfo names no release $version"; exit 1; }

[[ $("$stage/usr/bin/lirvane" --version) == "Lirvane $version" ]] ||
    { echo "lirvane --version: $("$stage/usr/bin/lirvane" --version)"; exit 1; }
[[ $("$stage/usr/bin/lirvane-say" --version) == "lirvane-say $version" ]] ||
    { echo "lirvane-say --version: $("$stage/usr/bin/lirvane-say" --version)"; exit 1; }
