// A provisioned sensor shows up in the local cloud: the simulator is driven over TCP by the
// application's own protocol code and reports to the cloud's control port; the test reads the
// result back the way the application does.
#include "Harness.h"
#include "integration/quelm/SensorSimProcess.h"
#include "kit/Timing.h"
#include "services/QUELM.h"

#include <QCoroTask>
#include <QNetworkInterface>
#include <QtTest>

using Velmora::CS::QUELM;
using Velmora::Kit::Timing;

namespace {

const QHostAddress Sensor(QHostAddress::LocalHost);
const QString Password = QStringLiteral("Passw0rd.ok");

bool exchange(QUELM& q, const QByteArray& frame)
{
    return QCoro::waitFor(q.CommTcp(Sensor, frame));
}

// The eight provisioning frames in the order the application sends them; the last one starts
// the measurements.
QList<QByteArray> provisioningFrames(const QString& mac, const QUELM::CertificateData& cert)
{
    return {QUELM::TimeUrlSetCmd(QUELM::INTERNET_TIME_URL(), 10),
            QUELM::CreateSetCertCmd(QUELM::TLS_STRING_ATS(), 1),
            QUELM::CreateSetCertCmd(*cert.certificatePem, 2),
            QUELM::CreateSetCertCmd(*cert.privateKey, 3),
            QUELM::SubTopicCmd(*cert.sensorId, 1),
            QUELM::PubTopicCmd(*cert.sensorId, 1),
            QUELM::IotCmd(QUELM::IOT_ENDPOINT(), mac, 1),
            QUELM::StartMeasurement(5)};
}

QList<QJsonObject> cloudReports(const QuelmTest::SensorSimProcess& sim)
{
    QList<QJsonObject> list;
    for (const QJsonObject& r : sim.Records())
        if (r.contains("cloudReport"))
            list.append(r);
    return list;
}

} // namespace

class TestSensorCloud : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    Tokens tokens;

    QString versionOf(const QString& sensorId, int* errorCode)
    {
        const QJsonObject r = cloud.api("GET", "/version/sensors/" + sensorId, tokens.id).json();
        *errorCode = r.value("errorCode").toInt();
        return r.value("version").toString();
    }
    // -1: the cloud does not know the sensor.
    int onlineState(const QString& sensorId)
    {
        const Reply r = cloud.control("GET", "/sensors/online?sensorId=" + sensorId);
        return r.status == 200 ? int(r.json().value("online").toBool()) : -1;
    }

private slots:
    void initTestCase()
    {
        // The simulator answers broadcasts and takes fixed ports: only in a namespace of our own.
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            if (!(i.flags() & QNetworkInterface::IsLoopBack))
                QFAIL(qPrintable("interface " + i.name() + " present: run inside unshare -rn"));
        QVERIFY2(QNetworkInterface::interfaceFromName("lo").flags() & QNetworkInterface::IsUp, "lo is down");
        Timing::SetScale(0.05);
        QVERIFY(cloud.start());
        QVERIFY(cloud.signUpConfirmed("setup", "setup@example.com", Password));
        tokens = cloud.signIn("setup", Password);
        QVERIFY(!tokens.id.isEmpty());
        QCOMPARE(cloud.control("POST", "/firmware/latest", {{"version", "2.0.5"}, {"versionTime", 1700000}})
                     .status,
                 200);
    }

    // Nothing reaches the cloud until the sensor has both its router and the measurement start,
    // whichever comes last; then the cloud reports the simulator's version for the sensor id it
    // was given, and the sensor is online.
    void reportReachesCloud_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("routerFirst");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("versionTime");
        QTest::newRow("router after provisioning") << "0a1b2c3d4e01" << false << "2.0.5" << 1700000;
        QTest::newRow("router before the start") << "0a1b2c3d4e02" << true << "1.9.3" << 0;
    }
    void reportReachesCloud()
    {
        QFETCH(QString, mac);
        QFETCH(bool, routerFirst);
        QFETCH(QString, firmware);
        QFETCH(int, versionTime);
        const QJsonObject issued = cloud.api("GET", "/sensors/cert?mac=" + mac, tokens.id).json();
        QCOMPARE(issued.value("errorCode").toInt(), 20000);
        const QString sensorId = issued.value("sensorId").toString();
        QCOMPARE(sensorId, "zefra-" + mac);
        const QUELM::CertificateData cert{sensorId, issued.value("certificatePem").toString(),
                                          issued.value("privateKey").toString()};
        // Known to the cloud by its certificate only, and not on line yet.
        QCOMPARE(cloud.control("POST", "/sensors/online", {{"sensorId", sensorId}, {"online", false}}).status,
                 200);

        START_SIM(sim, "--listen", "127.0.0.1", "--mac", mac, "--firmware", firmware, "--cloud-control",
                  cloud.address("control"));
        QUELM q;
        const QList<QByteArray> frames = provisioningFrames(mac, cert);
        if (routerFirst) {
            QVERIFY(QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", "pw", 1))));
            for (qsizetype i = 0; i + 1 < frames.size(); ++i)
                QVERIFY(exchange(q, frames[i]));
        } else {
            QVERIFY(QCoro::waitFor(QUELM::InitializeTovrin2wSensor(mac, Sensor, cert)));
        }
        QTest::qWait(300);
        QVERIFY(cloudReports(sim).isEmpty());
        int errorCode = 0;
        QCOMPARE(versionOf(sensorId, &errorCode), QString());
        QCOMPARE(errorCode, 20000);
        QCOMPARE(onlineState(sensorId), 0);

        if (routerFirst)
            QVERIFY(exchange(q, frames.last()));
        else
            QVERIFY(QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", "pw", 1))));
        QTRY_COMPARE_WITH_TIMEOUT(cloudReports(sim).size(), 2, 5000);
        QCOMPARE(cloudReports(sim)[0], (QJsonObject{{"cloudReport", "firmware/device"}, {"status", 200}}));
        QCOMPARE(cloudReports(sim)[1], (QJsonObject{{"cloudReport", "sensors/online"}, {"status", 200}}));
        QCOMPARE(versionOf(sensorId, &errorCode), firmware);
        QCOMPARE(errorCode, 20000);
        const QJsonObject version = cloud.api("GET", "/version/sensors/" + sensorId, tokens.id).json();
        QCOMPARE(version.value("versionTime").toInt(), versionTime);
        QCOMPARE(onlineState(sensorId), 1);
    }

    // A sensor that joined its router by WPS before it was found needs no router settings: the
    // measurement start, the last provisioning frame, makes it report.
    void routerJoinedSensorReportsOnTheStart()
    {
        const QString mac = "0a1b2c3d4e03";
        const QJsonObject issued = cloud.api("GET", "/sensors/cert?mac=" + mac, tokens.id).json();
        const QString sensorId = issued.value("sensorId").toString();
        const QUELM::CertificateData cert{sensorId, issued.value("certificatePem").toString(),
                                          issued.value("privateKey").toString()};
        START_SIM(sim, "--listen", "127.0.0.1", "--mac", mac, "--firmware", "2.0.5", "--router-joined",
                  "--cloud-control", cloud.address("control"));
        QUELM q;
        const QList<QByteArray> frames = provisioningFrames(mac, cert);
        for (qsizetype i = 0; i + 1 < frames.size(); ++i)
            QVERIFY(exchange(q, frames[i]));
        QTest::qWait(300);
        QVERIFY(cloudReports(sim).isEmpty());
        QVERIFY(exchange(q, frames.last()));
        QTRY_COMPARE_WITH_TIMEOUT(cloudReports(sim).size(), 2, 5000);
        int errorCode = 0;
        QCOMPARE(versionOf(sensorId, &errorCode), QString("2.0.5"));
        QCOMPARE(onlineState(sensorId), 1);
    }

    // A sensor provisioned with an identity the cloud never issued: the cloud refuses its version,
    // it is not reported online, and the simulator goes on serving.
    void unknownSensorTolerated()
    {
        const QString mac = "0a1b2c3d4e09";
        const QString sensorId = "zefra-" + mac;
        const QUELM::CertificateData cert{sensorId, QString::fromLatin1(QByteArray("not issued").toBase64()),
                                          QString::fromLatin1(QByteArray("no key").toBase64())};
        START_SIM(sim, "--listen", "127.0.0.1", "--mac", mac, "--firmware", "2.0.5", "--cloud-control",
                  cloud.address("control"));
        QVERIFY(QCoro::waitFor(QUELM::InitializeTovrin2wSensor(mac, Sensor, cert)));
        QUELM q;
        QVERIFY(QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", "pw", 1))));
        QTRY_COMPARE_WITH_TIMEOUT(cloudReports(sim).size(), 1, 5000);
        QCOMPARE(cloudReports(sim)[0], (QJsonObject{{"cloudReport", "firmware/device"}, {"status", 404}}));
        QTest::qWait(300);
        QCOMPARE(cloudReports(sim).size(), 1);
        QCOMPARE(onlineState(sensorId), -1);
        int errorCode = 0;
        versionOf(sensorId, &errorCode);
        QCOMPARE(errorCode, 40400);
        QVERIFY(exchange(q, QUELM::GetSendDataFromPayload(q.CreatePayload(QUELM::CMD_GET_FW_VERSION))));
        QCOMPARE(q.version, QString("2.0.5"));
    }
};

QTEST_GUILESS_MAIN(TestSensorCloud)
#include "tst_sensorcloud.moc"
