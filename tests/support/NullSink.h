// A PulseAudio null sink of the test's own on the test run's sound server, made with pactl and
// removed again when the object goes: tests that change a sink's volume change only their own.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <vector>

namespace support {

// Runs pactl; true when it succeeded. Its output goes to `output` when given.
inline bool Pactl(const QStringList& arguments, QString* output = nullptr) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), arguments);
    if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        pactl.kill();
        return false;
    }
    if (output != nullptr)
        *output = QString::fromUtf8(pactl.readAllStandardOutput());
    return true;
}

class NullSink {
public:
    // A stereo sink named `prefix` and the test's process id.
    explicit NullSink(const QString& prefix) {
        name_ = prefix + QString::number(QCoreApplication::applicationPid());
        QString module;
        if (Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + name_, QStringLiteral("channels=2"),
                   QStringLiteral("channel_map=front-left,front-right")},
                  &module))
            module_ = module.trimmed();
    }
    ~NullSink() {
        if (isValid())
            Pactl({QStringLiteral("unload-module"), module_});
    }
    NullSink(const NullSink&) = delete;
    NullSink& operator=(const NullSink&) = delete;

    bool isValid() const { return !module_.isEmpty(); }
    const QString& name() const { return name_; }

    // The raw volume of each channel (65536 is 100 %), front-left first; empty when unreadable.
    std::vector<long> Volumes() const {
        QString text;
        Pactl({QStringLiteral("get-sink-volume"), name_}, &text);
        std::vector<long> volumes;
        static const QRegularExpression channel(QStringLiteral("[a-z-]+: (\\d+) /"));
        for (auto match = channel.globalMatch(text); match.hasNext();)
            volumes.push_back(match.next().captured(1).toLong());
        return volumes;
    }
    bool SetVolumes(long left, long right) const {
        return Pactl({QStringLiteral("set-sink-volume"), name_, QString::number(left),
                      QString::number(right)});
    }
    bool Muted() const {
        QString text;
        return Pactl({QStringLiteral("get-sink-mute"), name_}, &text) &&
               text.contains(QStringLiteral("yes"));
    }
    bool SetMuted(bool muted) const {
        return Pactl({QStringLiteral("set-sink-mute"), name_,
                      muted ? QStringLiteral("1") : QStringLiteral("0")});
    }

private:
    QString name_;
    QString module_;
};

// Why the machine cannot give a test its own sink, or "" when it can.
inline QString MissingOwnSink() {
    if (qEnvironmentVariable("PULSE_SERVER").isEmpty())
        return QStringLiteral("no sound server (run under scripts/with-test-services.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return QStringLiteral("pactl is not installed");
    return QString();
}

} // namespace support
