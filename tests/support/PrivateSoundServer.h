// A private PulseAudio server with a null sink, for tests that stop, freeze or kill their sound
// server; and a socket that takes connections but never answers, as a frozen server does.
#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace testing {

class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& folder) : folder_(folder) {}
    ~PrivateSoundServer() { stop(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts a server on the socket `name` in the folder; true once it answers. When it does not,
    // what the server said is logged.
    bool start(const QString& name) {
        if (startAndWait(name)) {
            return true;
        }
        qWarning("The private sound server did not start: %s", process_.readAll().constData());
        return false;
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // A stopped server keeps its socket: connections are taken by the system and never answered.
    void freeze(bool frozen) { ::kill(pid_t(process_.processId()), frozen ? SIGSTOP : SIGCONT); }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            freeze(false);
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                kill();
            }
        }
    }
    const QString& address() const { return address_; }
    // The environment of a program that plays on this server. The test server's sink that
    // PULSE_SINK may name does not exist here: sound goes to this server's default sink.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", address_);
        environment.remove("PULSE_SINK");
        return environment;
    }

    // True once a client plays a stream on the server.
    bool hasPlayback() {
        QString out;
        return pactl({"list", "short", "sink-inputs"}, &out) && !out.trimmed().isEmpty();
    }

private:
    bool startAndWait(const QString& name) {
        const QString socket = folder_ + "/" + name;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", folder_);
        environment.insert("HOME", folder_);
        // Off the session bus: a PulseAudio server there takes names that only one server may
        // hold, and the server of a test running beside this one would end this one.
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("pulseaudio",
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--system=no", "--disallow-exit",
                        "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                        "--load=module-null-sink sink_name=private rate=22050 channels=1",
                        "--load=module-always-sink"});
        if (!process_.waitForStarted(30000)) {
            return false;
        }
        address_ = "unix:" + socket;
        // A loaded machine may take a while; a server that ended will not answer.
        for (int i = 0; i < 300 && process_.state() == QProcess::Running; ++i) {
            if (pactl({"info"})) {
                return true;
            }
            QTest::qWait(100);
        }
        return false;
    }

    bool pactl(const QStringList& arguments, QString* out = nullptr) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", address_);
        tool.setProcessEnvironment(environment);
        tool.start("pactl", arguments);
        if (!tool.waitForFinished(2000) || tool.exitCode() != 0) {
            return false;
        }
        if (out != nullptr) {
            *out = QString::fromUtf8(tool.readAllStandardOutput());
        }
        return true;
    }

    QString folder_;
    QProcess process_;
    QString address_;
};

// A Unix socket that the system accepts connections on and nobody ever answers.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) {
        const QByteArray name = path.toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path)) {
            return;
        }
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        descriptor_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (descriptor_ < 0 ||
            ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(descriptor_, 64) != 0) {
            close();
            return;
        }
        address_ = "unix:" + path;
    }
    ~SilentSocket() { close(); }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    // The server address, "" when the socket could not be made.
    const QString& address() const { return address_; }

private:
    void close() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }

    int descriptor_ = -1;
    QString address_;
};

// Points this process's sound server (PULSE_SERVER) elsewhere until the end of the test, then
// restores it and PULSE_SINK. Another server has none of the test server's sinks: while it is
// used, new streams go to its default sink.
class ServerAddress {
public:
    ServerAddress() : savedServer_(qgetenv("PULSE_SERVER")), savedSink_(qgetenv("PULSE_SINK")) {}
    ~ServerAddress() { set(QString::fromUtf8(savedServer_)); }
    ServerAddress(const ServerAddress&) = delete;
    ServerAddress& operator=(const ServerAddress&) = delete;
    void set(const QString& address) {
        qputenv("PULSE_SERVER", address.toUtf8());
        if (address.toUtf8() == savedServer_ && !savedSink_.isEmpty()) {
            qputenv("PULSE_SINK", savedSink_);
        } else {
            qunsetenv("PULSE_SINK");
        }
    }

private:
    QByteArray savedServer_;
    QByteArray savedSink_;
};

} // namespace testing
