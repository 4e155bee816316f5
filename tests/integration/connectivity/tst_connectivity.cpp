// Network access without a network-state service: Internet exactly while the kernel has a
// default route; and the kernel's address notices. Runs in a network namespace of its own (see
// CMakeLists.txt), where the test adds and removes routes and addresses itself.
#include "kit/Essentials.h"
#include "kit/Timing.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace Velmora::Kit;

namespace {
bool ip(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("ip"), args) == 0;
}
} // namespace

class ConnectivityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Before the kit's connectivity exists: its route poll every 5 s becomes 50 ms.
        Timing::SetScale(0.01);
        // Never the machine's own network: only a loopback of this test's own.
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            if (!(i.flags() & QNetworkInterface::IsLoopBack))
                QFAIL(qPrintable("interface " + i.name() + " present: run inside unshare -rn"));
        // Up before anything listens: bringing it up adds its own addresses.
        QVERIFY2(ip({"link", "set", "lo", "up"}), "needs its own network namespace");
    }

    void anAddressAddedOrRemovedIsOneEvent_data()
    {
        QTest::addColumn<QStringList>("address");
        QTest::newRow("IPv4") << QStringList{"10.77.0.1/32", "dev", "lo"};
        QTest::newRow("IPv6") << QStringList{"fd00:77::1/128", "dev", "lo", "nodad"};
    }
    void anAddressAddedOrRemovedIsOneEvent()
    {
        QFETCH(QStringList, address);
        NetlinkAddressSource source;
        QVERIFY(source.Valid());
        QSignalSpy changed(&source, &AddressChangeSource::Changed);
        // The kit's own event, from the default source, says the same.
        QSignalSpy relayed(Connectivity::Instance(), &Connectivity::NetworkAddressChanged);
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        QVERIFY(ip(QStringList{"addr", "add"} + address));
        QTRY_COMPARE(changed.count(), 1);
        QTRY_COMPARE(relayed.count(), 1);
        QTest::qWait(200);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(relayed.count(), 1);
        QVERIFY(ip(QStringList{"addr", "del"} + address));
        QTRY_COMPARE(changed.count(), 2);
        QTest::qWait(200);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(relayed.count(), 2);
        // A route is no address.
        QVERIFY(ip({"route", "add", "unreachable", "10.78.0.0/16"}));
        QTest::qWait(200);
        QCOMPARE(changed.count(), 2);
        QVERIFY(ip({"route", "del", "unreachable", "10.78.0.0/16"}));
    }

    void testsReplaceTheAddressSource()
    {
        auto source = std::make_unique<AddressChangeSource>();
        AddressChangeSource* manual = source.get();
        Connectivity::SetAddressSource(std::move(source));
        QSignalSpy relayed(Connectivity::Instance(), &Connectivity::NetworkAddressChanged);
        QVERIFY(ip({"addr", "add", "10.77.0.2/32", "dev", "lo"}));
        QTest::qWait(200);
        QCOMPARE(relayed.count(), 0);
        emit manual->Changed();
        QCOMPARE(relayed.count(), 1);
        QVERIFY(ip({"addr", "del", "10.77.0.2/32", "dev", "lo"}));
    }

    void followsTheDefaultRoute()
    {
        // A link of this namespace's own, with a gateway beyond it (nothing is ever sent).
        QVERIFY(ip({"link", "add", "va", "type", "veth", "peer", "name", "vb"}));
        QVERIFY(ip({"addr", "add", "10.200.0.1/24", "dev", "va"}));
        QVERIFY(ip({"link", "set", "va", "up"}));
        QVERIFY(ip({"link", "set", "vb", "up"}));
        ip({"route", "del", "default"});
        // Qt's own backend (GLib's monitor) or our route reader: both follow the default route.
        qInfo("network state from %s", qPrintable(Connectivity::SourceName()));
        QTRY_COMPARE(Connectivity::NetworkAccess(), NetworkAccess::None);

        QSignalSpy changed(Connectivity::Instance(), &Connectivity::ConnectivityChanged);
        QVERIFY(ip({"route", "add", "default", "via", "10.200.0.2", "dev", "va"}));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<NetworkAccess>(), NetworkAccess::Internet);
        QCOMPARE(Connectivity::NetworkAccess(), NetworkAccess::Internet);

        QVERIFY(ip({"route", "del", "default"}));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(Connectivity::NetworkAccess(), NetworkAccess::None);
    }

    void testsReplaceTheSource()
    {
        auto source = std::make_unique<ManualConnectivitySource>(NetworkAccess::Internet);
        auto* manual = source.get();
        Connectivity::SetSource(std::move(source));
        QSignalSpy changed(Connectivity::Instance(), &Connectivity::ConnectivityChanged);
        manual->Set(NetworkAccess::Internet); // no change, no event
        manual->Set(NetworkAccess::Local);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Connectivity::NetworkAccess(), NetworkAccess::Local);
    }
};

QTEST_GUILESS_MAIN(ConnectivityTest)
#include "tst_connectivity.moc"
