// Network access without a network-state service: Internet exactly while the kernel has a
// default route. Runs in a network namespace of its own (see CMakeLists.txt), where the test
// adds and removes that route itself.
#include "kit/Essentials.h"
#include "kit/Timing.h"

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
    void followsTheDefaultRoute()
    {
        Timing::SetScale(0.01); // the route poll every 5 s becomes 50 ms
        // A link of this namespace's own, with a gateway beyond it (nothing is ever sent).
        QVERIFY2(ip({"link", "set", "lo", "up"}), "needs its own network namespace");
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
