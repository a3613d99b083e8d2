#!/bin/sh
# with-private-sink.sh COMMAND...
# Runs COMMAND with a null sink of its own on the test sound server (PULSE_SERVER), so that tests
# running side by side neither hear nor silence each other: new playback streams go to it
# (PULSE_SINK), and LIRVANE_TEST_SINK names it (its monitor is "$LIRVANE_TEST_SINK.monitor").
# Without a sound server COMMAND runs as it is, and skips what needs one.
if [ -n "${PULSE_SERVER:-}" ] && command -v pactl >/dev/null 2>&1; then
    sink=lirvane_test_$$
    module=$(pactl load-module module-null-sink "sink_name=$sink" rate=22050 channels=1 2>/dev/null)
    if [ -n "$module" ]; then
        PULSE_SINK=$sink LIRVANE_TEST_SINK=$sink "$@"
        status=$?
        pactl unload-module "$module" 2>/dev/null
        exit $status
    fi
fi
exec "$@"
