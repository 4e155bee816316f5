/*
 * Runs the sensor simulator as a child process, started through the command prefix in
 * VELMORA_SENSOR_EXEC, and reads back the JSON lines it records in a temporary file. Construction
 * starts it, WaitReady must succeed before a test relies on it, and destruction stops it. Frames
 * filters Records, which reads the file again on every call. InTestNamespace tells a test whether
 * it may start any of this.
 */
#pragma once
// A simulated sensor on the sensors' side of the test namespaces (tests/tools/in-netns).
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace QuelmTest {

// True only inside the namespaces the harness made: nothing may be broadcast elsewhere.
inline bool InTestNamespace(QString* why)
{
    if (qEnvironmentVariable("VELMORA_IN_NETNS") != "1" ||
        qEnvironmentVariable("VELMORA_SENSOR_EXEC").isEmpty()) {
        *why = "run through tests/tools/in-netns";
        return false;
    }
    // An interface that doesn't exist has no address entries, so it ends in the same message as a
    // wrong address.
    const QNetworkInterface va = QNetworkInterface::interfaceFromName("va");
    for (const auto& e : va.addressEntries())
        if (e.ip() == QHostAddress("192.168.10.2"))
            return true;
    *why = "the harness's interface va with 192.168.10.2 is missing";
    return false;
}

class SensorSimProcess {
public:
    explicit SensorSimProcess(QStringList args)
    {
        record = dir.filePath("record.jsonl");
        // The first word of the prefix becomes the program; its other words, then the simulator
        // and its options, become the arguments.
        QStringList command = qEnvironmentVariable("VELMORA_SENSOR_EXEC").split(' ', Qt::SkipEmptyParts);
        command << qEnvironmentVariable("VELMORA_SENSORSIM") << "--record" << record << args;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(command.takeFirst(), command);
    }
    ~SensorSimProcess() { Stop(); }

    // Waits for the simulator's "ready" line.
    bool WaitReady()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (process.canReadLine() && process.readLine().trimmed() == "ready")
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
        }
        return false;
    }

    void Stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }

    QList<QJsonObject> Records() const
    {
        QList<QJsonObject> list;
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                list.append(QJsonDocument::fromJson(line).object());
        return list;
    }

    // The accepted frames, in arrival order.
    QList<QJsonObject> Frames() const
    {
        QList<QJsonObject> list;
        for (const auto& r : Records())
            if (r.value("accepted").toBool())
                list.append(r);
        return list;
    }

private:
    // Holds the record file and deletes it on destruction, by when the destructor has stopped the
    // process.
    QTemporaryDir dir;
    QString record;
    QProcess process;
};

} // namespace QuelmTest

// Declares the simulator in the caller's scope, so it runs to the end of that block. QVERIFY2
// returns from the calling function on failure, so the macro belongs in a function that returns
// void.
#define START_SIM(var, ...)                                                                                  \
    QuelmTest::SensorSimProcess var(QStringList{__VA_ARGS__});                                               \
    QVERIFY2(var.WaitReady(), "the sensor simulator did not start")
