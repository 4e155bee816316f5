#pragma once
// The sensors' side of a test's namespaces: the sensor simulator and, for its reports to the
// local cloud (which serves on the loopback of the PC's side only), a relay through a Unix socket
// in the file system, which both sides see (tests/tools/ns-relay).
#include "Harness.h"
#include "SensorSimProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace Velmora::Testing {

// VELMORA_SENSOR_EXEC runs a program on the sensors' side; VELMORA_NS_RELAY names the relay.
class SensorSide {
public:
    ~SensorSide() { Stop(); }

    // Starts the relay (when `cloudReport`) and the simulator with `simArgs`.
    bool Start(const LocalCloudProcess& cloud, QStringList simArgs, bool cloudReport = true)
    {
        Stop();
        if (cloudReport) {
            const QUrl web(cloud.address(QStringLiteral("web")));
            const QString socket = dir_.filePath(QStringLiteral("cloud.sock"));
            if (!startRelay(pcRelay_, {}, QStringLiteral("unix:") + socket,
                            QStringLiteral("tcp:127.0.0.1:%1").arg(web.port())) ||
                !startRelay(sensorRelay_, sensorExec(), QStringLiteral("tcp:127.0.0.1:%1").arg(RelayPort),
                            QStringLiteral("unix:") + socket))
                return false;
            simArgs << QStringLiteral("--cloud-control")
                    << QStringLiteral("http://127.0.0.1:%1/_control").arg(RelayPort);
        }
        sim_ = std::make_unique<QuelmTest::SensorSimProcess>(simArgs);
        return sim_->WaitReady();
    }
    void Stop()
    {
        sim_.reset();
        for (QProcess* p : {&sensorRelay_, &pcRelay_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    QuelmTest::SensorSimProcess& Sim() { return *sim_; }
    // The accepted frames' command codes, in arrival order.
    QList<int> Codes() const
    {
        QList<int> codes;
        for (const QJsonObject& f : sim_->Frames())
            codes << f.value(QStringLiteral("code")).toInt();
        return codes;
    }
    // The accepted frames of one code.
    QList<QJsonObject> FramesOf(int code) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& f : sim_->Frames())
            if (f.value(QStringLiteral("code")).toInt() == code)
                out << f;
        return out;
    }
    QList<QJsonObject> CloudReports() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : sim_->Records())
            if (r.contains(QStringLiteral("cloudReport")))
                out << r;
        return out;
    }
    int RefusedConnections() const
    {
        int n = 0;
        for (const QJsonObject& r : sim_->Records())
            n += r.value(QStringLiteral("refused")).toBool() ? 1 : 0;
        return n;
    }
    // A frame's data as text.
    static QByteArray Data(const QJsonObject& frame)
    {
        return QByteArray::fromHex(frame.value(QStringLiteral("data")).toString().toLatin1());
    }

    static constexpr int RelayPort = 8080;

private:
    static QStringList sensorExec()
    {
        return qEnvironmentVariable("VELMORA_SENSOR_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    static bool startRelay(QProcess& p, QStringList prefix, const QString& listen, const QString& target)
    {
        QStringList command = prefix;
        command << qEnvironmentVariable("VELMORA_NS_RELAY") << listen << target;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(command.takeFirst(), command);
        if (!p.waitForReadyRead(10000) || p.readLine().trimmed() != "ready") {
            qWarning("the relay %s -> %s did not start", qPrintable(listen), qPrintable(target));
            return false;
        }
        return true;
    }

    QTemporaryDir dir_;
    QProcess pcRelay_;
    QProcess sensorRelay_;
    std::unique_ptr<QuelmTest::SensorSimProcess> sim_;
};

} // namespace Velmora::Testing
