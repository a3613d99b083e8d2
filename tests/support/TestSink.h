// The null sink a sound test listens to: its own when tests/with-private-sink.sh made one
// (LIRVANE_TEST_SINK), else the test sound server's shared "lirvane_test".
#pragma once

#include <QString>

namespace testing {

inline QString TestSinkMonitor() {
    const QString sink = qEnvironmentVariable("LIRVANE_TEST_SINK");
    return (sink.isEmpty() ? QStringLiteral("lirvane_test") : sink) + QStringLiteral(".monitor");
}

} // namespace testing
