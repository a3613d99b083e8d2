#!/usr/bin/env bash
# Runs a command with the services the integration tests use, each private to this run:
#   an X server (Xvfb) on a free display, exported as DISPLAY;
#   a PulseAudio server with a null sink "lirvane_test" as its default sink, exported as
#   PULSE_SERVER (its monitor is "lirvane_test.monitor");
#   a D-Bus session bus, exported as DBUS_SESSION_BUS_ADDRESS, with the accessibility bus that
#   screen readers use (at-spi-bus-launcher) registered on it as org.a11y.Bus.
# All are stopped when the command ends. LIRVANE_TEST_PULSE_RUNTIME names the sound server's
# folder.
set -uo pipefail

work=$(mktemp -d /tmp/lirvane-services.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

start_x() {
    local display
    for display in $(seq 90 140); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        pids+=($!)
        for _ in $(seq 50); do
            [[ -e /tmp/.X11-unix/X$display ]] && { export DISPLAY=":$display"; return 0; }
            sleep 0.1
        done
    done
    echo "with-test-services: Xvfb did not start" >&2
    return 1
}

start_pulse() {
    export LIRVANE_TEST_PULSE_RUNTIME="$work/pulse"
    mkdir -p "$LIRVANE_TEST_PULSE_RUNTIME"
    local socket="$LIRVANE_TEST_PULSE_RUNTIME/native"
    # -n: no default configuration; only what is loaded here.
    XDG_RUNTIME_DIR="$work" HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --system=no --disallow-exit \
        --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
        --load="module-null-sink sink_name=lirvane_test rate=22050 channels=1" \
        --load="module-always-sink" >"$work/pulse.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        if [[ -S $socket ]] && PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
            export PULSE_SERVER="unix:$socket"
            pactl set-default-sink lirvane_test >/dev/null
            return 0
        fi
        sleep 0.1
    done
    echo "with-test-services: PulseAudio did not start:" >&2
    cat "$work/pulse.log" >&2
    return 1
}

# A session bus that starts no services of its own: only what is started here runs on it.
start_session_bus() {
    local config="$work/session-bus.conf" address="$work/session-bus.address"
    cat >"$config" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$config" --nofork --nopidfile --print-address=3 \
        3>"$address" >"$work/session-bus.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        if [[ -s $address ]]; then
            DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address")
            export DBUS_SESSION_BUS_ADDRESS
            return 0
        fi
        sleep 0.1
    done
    echo "with-test-services: the D-Bus session bus did not start:" >&2
    cat "$work/session-bus.log" >&2
    return 1
}

# The accessibility bus has its socket in this run's folder, not the user's, so that runs side
# by side each have their own.
start_accessibility_bus() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    [[ -x $launcher ]] || return 0
    XDG_RUNTIME_DIR="$work" "$launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "with-test-services: the accessibility bus did not start:" >&2
    cat "$work/at-spi.log" >&2
    return 1
}

command -v Xvfb >/dev/null && start_x
command -v pulseaudio >/dev/null && start_pulse
command -v dbus-daemon >/dev/null && start_session_bus && start_accessibility_bus
"$@"
