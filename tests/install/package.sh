#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, installed by apt-get, used from /usr/bin
# with a fresh home folder, then removed. The speed and the kept text land in ~/.config/lirvane
# (the program's folder is the package manager's) and come back at the next start.
# Usage: package.sh <build folder>; needs root, the X server, sound server and accessibility bus
# of scripts/with-test-services.sh.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
[[ -n ${DISPLAY:-} && -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] ||
    skip "no X server or session bus (run under scripts/with-test-services.sh)"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || skip "python3-pyatspi is not installed"
if dpkg-query -W -f='${Status}' lirvane 2>/dev/null | grep -q "ok installed"; then
    skip "a lirvane package is installed on this machine already; it is left alone"
fi

work=$(mktemp -d /tmp/lirvane-package.XXXXXX)
program=0
installed=0
cleanup() {
    ((program == 0)) || kill "$program" 2>/dev/null || true
    ((installed == 0)) || apt-get remove -y -qq lirvane >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/package/lirvane_*.deb)
[[ -f $deb ]] || fail "no package in $work/package"
dpkg-deb -f "$deb" Depends | grep -q espeak-ng-data || fail "the package does not depend on espeak-ng-data"

installed=1
apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install"; }

home=$work/home
runtime=$work/runtime
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
as_user() {
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
}
settings=$home/.config/lirvane

[[ -n $(as_user /usr/bin/lirvane-say --list-voices) ]] || fail "lirvane-say lists no voices"

text="Lirvane 包测试 $$"
start_and_drive() {
    # Started directly, not through the function: $! is then the program itself.
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 /usr/bin/lirvane >"$work/lirvane-$1.log" 2>&1 &
    program=$!
    as_user /usr/bin/python3 "$here/drive_window.py" "$1" "$text" >"$work/drive-$1.out" ||
        { cat "$work/lirvane-$1.log"; fail "driving the window ($1 start)"; }
}

start_and_drive first
# The slider's position and the text being read are kept in the user's configuration folder.
for _ in $(seq 100); do
    grep -q "^qmt=" "$settings/encounter/qmt.ini" 2>/dev/null && break
    sleep 0.1
done
kept=$(/usr/bin/python3 -c 'import sys; print(",".join(str(b) for b in sys.argv[1].encode("gbk")))' "$text")
grep -q "^qmt=$kept" "$settings/encounter/qmt.ini" || fail "the text is not kept in qmt.ini"
position=$(cat "$work/drive-first.out")
grep -q "^QMT=$position" "$settings/De-rur.ini" || fail "no speed $position in $settings/De-rur.ini"
kill "$program"
wait "$program" 2>/dev/null || true
program=0

start_and_drive second
kill -0 "$program" || fail "the second start ended by itself"
kill "$program"
wait "$program" 2>/dev/null || true
program=0

[[ ! -e /usr/bin/De-rur.ini && ! -e /usr/bin/encounter ]] || fail "files written beside /usr/bin/lirvane"

apt-get remove -y -qq lirvane >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
installed=0
[[ ! -e /usr/bin/lirvane && ! -e /usr/share/applications/io.github.lirvane.Lirvane.desktop ]] ||
    fail "files left after removing the package"
