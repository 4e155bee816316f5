#include "SensorSimProcess.h"
#include "kit/Timing.h"
#include "services/QUELM.h"

#include <QCoroTask>
#include <QUdpSocket>

using Velmora::CS::QUELM;
using Velmora::Kit::Timing;

namespace {

constexpr double Scale = 0.05;
const QString MacA = "00000000aaa1";
const QString MacB = "00000000bbb2";

bool discover(QUELM& q, const QString& mac)
{
    return QCoro::waitFor(q.ConfirmConnection(mac));
}

bool portFree(int port)
{
    QUdpSocket s;
    return s.bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress);
}

QByteArray reply(const QString& mac)
{
    return QUELM::SetPayloadToCommand(QByteArray::fromHex("1E00") + QByteArray::fromHex(mac.toLatin1()) +
                                      '\x01');
}

// Runs a command, on the sensors' side when asked; true when it succeeded.
bool run(const QString& command, bool sensorSide = false)
{
    QStringList args = command.split(' ');
    if (sensorSide)
        args = qEnvironmentVariable("VELMORA_SENSOR_EXEC").split(' ', Qt::SkipEmptyParts) + args;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(args.takeFirst(), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A second subnet on the link between the two sides, for as long as it lives.
struct SecondSubnet {
    bool Add()
    {
        return run("ip addr add 192.168.20.2/24 brd + dev va") &&
               run("ip addr add 192.168.20.1/24 brd + dev vs", true);
    }
    ~SecondSubnet()
    {
        run("ip addr del 192.168.20.2/24 dev va");
        run("ip addr del 192.168.20.1/24 dev vs", true);
    }
};

} // namespace

class TestQuelmDiscovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString why;
        if (!QuelmTest::InTestNamespace(&why))
            QFAIL(qPrintable(why));
        Timing::SetScale(Scale);
    }
    void cleanup() { Timing::SetScale(Scale); }

    // Only the harness's network with a gateway: the link-local one and the one without a
    // gateway are left out.
    void broadcastAddresses()
    {
        QCOMPARE(QUELM::GetBroadCastIPs(), QList<QHostAddress>{QHostAddress("192.168.10.255")});
    }

    void twoSensors_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("address");
        QTest::newRow("first sensor") << MacA << "192.168.10.1";
        QTest::newRow("second sensor") << MacB << "192.168.10.3";
        QTest::newRow("unknown sensor") << "00000000ccc3"
                                        << "";
        QTest::newRow("target in upper case") << MacB.toUpper() << "";
    }
    void twoSensors()
    {
        QFETCH(QString, target);
        QFETCH(QString, address);
        START_SIM(a, "--mac", MacA, "--reply-from", "192.168.10.1", "--no-tcp");
        START_SIM(b, "--mac", MacB, "--reply-from", "192.168.10.3", "--no-tcp");
        QUELM q;
        QCOMPARE(discover(q, target), !address.isEmpty());
        QCOMPARE(q.foundSensorIpAddress, address.isEmpty() ? QHostAddress() : QHostAddress(address));
        QStringList seen = q.macIPDict.Keys();
        seen.sort();
        QCOMPARE(seen, (QStringList{MacA, MacB}));
        QCOMPARE(q.macIPDict.TryGetValue(MacB).value_or(QHostAddress()), QHostAddress("192.168.10.3"));
    }

    // Sensors end their replies with an LF, as on TCP: such a reply is found all the same.
    void replyWithTrailingLf()
    {
        START_SIM(sensor, "--mac", MacA, "--discovery-lf", "--no-tcp");
        QUELM q;
        QVERIFY(discover(q, MacA));
        QCOMPARE(q.foundSensorIpAddress, QHostAddress("192.168.10.1"));
    }

    // One sensor answers every request from two addresses; the one heard first stays.
    void firstAddressKept_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow(".3 then .1") << "192.168.10.3"
                                    << "192.168.10.1";
        QTest::newRow(".1 then .3") << "192.168.10.1"
                                    << "192.168.10.3";
    }
    void firstAddressKept()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        START_SIM(sensor, "--mac", MacA, "--reply-from", first, "--reply-from", second, "--no-tcp");
        QUELM q;
        QVERIFY(discover(q, MacA));
        QCOMPARE(q.foundSensorIpAddress, QHostAddress(first));
    }

    // The first answer comes after a quiet spell longer than the receive time-out.
    void lateReply()
    {
        Timing::SetScale(0.1);
        const auto quiet = Timing::Scaled(std::chrono::milliseconds(QUELM::TIME_OUT_MSEC));
        START_SIM(sensor, "--mac", MacA, "--discovery-delay", QString::number(quiet.count() + 300),
                  "--no-tcp");
        QUELM q;
        QElapsedTimer t;
        t.start();
        QVERIFY(discover(q, MacA));
        QVERIFY(t.elapsed() > quiet.count());
        QCOMPARE(q.foundSensorIpAddress, QHostAddress("192.168.10.1"));
    }

    // An answer to another requester, heard before the first request goes out, counts.
    void replyBeforeFirstSend()
    {
        START_SIM(sensor, "--mac", MacA, "--answer-limit", "1", "--no-tcp");
        QUELM q;
        auto task = q.ConfirmConnection(MacA);
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::AnyIPv4, 0));
        QCOMPARE(other.writeDatagram(QUELM::GetMacAddressCmd(), QHostAddress("192.168.10.255"),
                                     QUELM::PORT_UDP_SEND),
                 5);
        QVERIFY(QCoro::waitFor(std::move(task)));
        QCOMPARE(q.foundSensorIpAddress, QHostAddress("192.168.10.1"));
    }

    void replyFromOutsideTheSubnets_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("found");
        QTest::newRow("host of the subnet") << "192.168.10.1" << true;
        QTest::newRow("host outside it") << "10.99.0.1" << false;
    }
    void replyFromOutsideTheSubnets()
    {
        QFETCH(QString, from);
        QFETCH(bool, found);
        START_SIM(sensor, "--mac", MacA, "--reply-from", from, "--no-tcp");
        QUELM q;
        QCOMPARE(discover(q, MacA), found);
        QCOMPARE(q.macIPDict.Count(), found ? 1 : 0);
    }

    // Datagrams of other kinds are ignored and the receiver keeps listening.
    void otherDatagramsIgnored()
    {
        QUELM q;
        auto task = q.ConfirmConnection("0000000000cc");
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress("192.168.10.2"), 0));
        const QHostAddress to("192.168.10.2");
        QByteArray wrongCode = reply("0000000000dd");
        wrongCode[3] = 0x1F;
        for (const QByteArray& junk :
             {QByteArray("x"), QByteArray(64, '\xAA'), wrongCode, reply("0000000000ee").left(10)})
            peer.writeDatagram(junk, to, QUELM::PORT_UDP_RECEIVE);
        peer.writeDatagram(reply("0000000000cc"), to, QUELM::PORT_UDP_RECEIVE);
        QVERIFY(QCoro::waitFor(std::move(task)));
        QCOMPARE(q.macIPDict.Keys(), QStringList{"0000000000cc"});
    }

    // A network that comes up while the discovery runs is broadcast to, and the answer from it counts.
    void networkUpDuringDiscovery()
    {
        Timing::SetScale(0.5); // the subnet is up well before the first request
        START_SIM(sensor, "--mac", MacA, "--no-tcp");
        QUELM q;
        auto task = q.ConfirmConnection(MacA);
        SecondSubnet subnet;
        QVERIFY(subnet.Add());
        QCOMPARE(QUELM::GetBroadCastIPs(), QList<QHostAddress>{QHostAddress("192.168.20.255")});
        QVERIFY(QCoro::waitFor(std::move(task)));
        QCOMPARE(q.foundSensorIpAddress, QHostAddress("192.168.20.1"));
    }

    void portInUse_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("send port") << QUELM::PORT_UDP_SEND;
        QTest::newRow("receive port") << QUELM::PORT_UDP_RECEIVE;
    }
    void portInUse()
    {
        QFETCH(int, port);
        START_SIM(sensor, "--mac", MacA, "--no-tcp");
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress));
        QUELM q;
        QVERIFY(!q.UdpInit());
        q.UdpEnd();
        QElapsedTimer t;
        t.start();
        QVERIFY(!discover(q, MacA));
        // The whole discovery ran: 2 s, then 8 passes of 3 polls of 1 s.
        QVERIFY(t.elapsed() >= Timing::Scaled(std::chrono::milliseconds(26000)).count());
        const int other = port == QUELM::PORT_UDP_SEND ? QUELM::PORT_UDP_RECEIVE : QUELM::PORT_UDP_SEND;
        QVERIFY(portFree(other));
    }

    // Both ports are free after a discovery, and a second discovery on the instance starts empty.
    void portsReleasedAndMapCleared()
    {
        QUELM q;
        {
            START_SIM(sensor, "--mac", MacA, "--no-tcp");
            QVERIFY(discover(q, MacA));
            QVERIFY(portFree(QUELM::PORT_UDP_SEND));
            QVERIFY(portFree(QUELM::PORT_UDP_RECEIVE));
        }
        q.foundSensorIpAddress = QHostAddress();
        QVERIFY(!discover(q, MacA));
        QCOMPARE(q.macIPDict.Count(), 0);
        QVERIFY(q.foundSensorIpAddress.isNull());
    }
};

QTEST_GUILESS_MAIN(TestQuelmDiscovery)
#include "tst_quelm_discovery.moc"
