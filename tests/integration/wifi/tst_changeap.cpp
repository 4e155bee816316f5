// The Wi-Fi adapter service against a NetworkManager mock on a private system bus.
#include "NmMock.h"

#include "Velmora.Linux/ChangeApService.h"
#include "kit/DependencyService.h"
#include "kit/Essentials.h"
#include "kit/Timing.h"
#include "services/Uty.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;
using namespace NmMockTest;
using Linux::ChangeApService;

namespace {

const QString AccessPointPrefix = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/");
const QString ConnectionIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");

// Runs a coroutine to its end on the event loop. An error fails the running test (QtTest would end
// the process on it) and gives an empty value.
template <class T>
T await(QCoro::Task<T> task)
{
    // Stays empty until the task ends normally, which tells a finished task from a thrown error. A
    // result that is itself an empty optional still counts as finished.
    std::optional<T> value;
    QString error;
    // The closure is a named local because the coroutine reaches its captures through it; both
    // must live until waitFor() returns.
    auto body = [&]() -> QCoro::Task<> {
        try {
            value = co_await std::move(task);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    };
    // Spins an event loop while waiting, so D-Bus replies and timers still reach the service.
    QCoro::waitFor(body());
    if (!value) {
        QTest::qFail(qPrintable(QStringLiteral("the operation failed: ") + error), __FILE__, __LINE__);
        return T{};
    }
    return std::move(*value);
}

void await(QCoro::Task<> task)
{
    // Gives a task without a result a dummy one, so that the template above handles its errors
    // too. The task is passed as a parameter and so lives in the coroutine's own frame.
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    await(wrap(std::move(task)));
}

// Every message printed while it lives (the diagnostic lines included).
class MessageTrap {
public:
    // Restores the previous handler at the end of the scope, so traps must end in the reverse
    // order of their start. While one lives, messages are only collected and not printed.
    MessageTrap() { previous_ = qInstallMessageHandler(&MessageTrap::handle); }
    ~MessageTrap() { qInstallMessageHandler(previous_); }
    // Static because a Qt message handler is a plain function without an object. The lines
    // therefore outlive the trap, and each user has to clear them first.
    static inline QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& msg) { lines << msg; }
    QtMessageHandler previous_ = nullptr;
};

int elapsedMs(const QElapsedTimer& t)
{
    return static_cast<int>(t.elapsed());
}

} // namespace

// QtTest uses one object of this class for all tests: initTestCase() starts the mock once, then
// init() and cleanup() run around each test and each row of its data table. init() empties the
// mock and makes a new service, but the text members below keep what an earlier test left in them
// until setUpHome() assigns them again. The typical test arranges the mock, awaits one service
// operation and then reads from the mock what was asked of it.
class ChangeApServiceTest : public QObject {
    Q_OBJECT
    NmMock nm;
    // The scale found at the start, put back by cleanupTestCase().
    double scale = 1;
    // Owned here; the dependency registry is given only the bare pointer.
    std::unique_ptr<ChangeApService> service;
    // The PC: an ethernet device first, then its Wi-Fi; the home router (WPA2, a saved profile)
    // and a sensor's open access point in range.
    QString dev, homeAp, sensorAp, homeProfile;

    // The ethernet device comes first, so the service has to pass over a device that is not Wi-Fi.
    // The order of the two access points matters as well: ssidListKeeps24GHzNames() expects
    // HomeNet before the sensor's name.
    void setUpHome(bool connectedHome = true)
    {
        nm.AddEthernetDevice();
        dev = nm.AddWiFiDevice();
        homeAp = nm.AddAccessPoint(dev, "home", "HomeNet", 2437, Security::Wpa2Psk);
        sensorAp = nm.AddAccessPoint(dev, "sensor", "ZEFRA_a1b2c3", 2412, Security::Open);
        homeProfile = nm.AddProfile("HomeNet", "HomeNet");
        if (connectedHome)
            nm.SetConnected(homeProfile, dev, homeAp);
    }

    // The data tables use short names: ap("twin1") gives the path ending in AccessPoint/twin1.
    QString ap(const QString& name) const { return AccessPointPrefix + name; }

    QString ssidNow() { return await(service->GetSSID()); }

    // The calls that start a connection, in order: [method, profile or settings, device, AP].
    QList<QVariantList> attempts()
    {
        // Grouped by method: the ActivateConnection calls come first, then the others. The method
        // name is put in front, so each argument moves up by one and the device is at index 2.
        QList<QVariantList> list;
        for (const QVariantList& args : nm.MethodCalls(ManagerPath, "ActivateConnection"))
            list << (QVariantList{"ActivateConnection"} + args);
        for (const QVariantList& args : nm.MethodCalls(ManagerPath, "AddAndActivateConnection"))
            list << (QVariantList{"AddAndActivateConnection"} + args);
        return list;
    }

private slots:
    void initTestCase()
    {
        QString why;
        // The bus address must be in the environment before anything in this process opens the
        // system bus, so this comes before the first service is made.
        QVERIFY2(nm.Start(&why), qPrintable(why));
        nm.UseAsSystemBus();
        scale = Kit::Timing::Scale();
    }

    void init()
    {
        // Set for each test anew because stuckDaemon() changes it.
        Kit::Timing::SetScale(0.05);
        QString why;
        // A test may have stopped the daemon, as the "no daemon" row of access() does. It has to
        // be back before Reset(), which fails the test when nobody answers.
        if (!nm.WaitResponsive(200))
            QVERIFY2(nm.StartDaemon(&why), qPrintable(why));
        nm.Reset();
        // A new service has no adapter remembered from an earlier test. The assignment destroys
        // the old one, so the registry is cleared and given the new pointer right after.
        service = std::make_unique<ChangeApService>();
        Kit::DependencyService::Reset();
        Kit::DependencyService::RegisterInstance<CS::IChangeApService>(service.get());
    }

    void cleanup()
    {
        // The log is long, so it is printed only for a failed test.
        if (QTest::currentTestFailed())
            qWarning().noquote() << "NetworkManager mock log (end):\n" << nm.Log();
    }

    void cleanupTestCase()
    {
        // The service goes while the bus is still there.
        service.reset();
        nm.Stop();
        Kit::Timing::SetScale(scale);
    }

    // ---- access and the adapter -------------------------------------------------------------

    void access_data()
    {
        // Names the one thing that differs from a working set-up; access() turns it into a call to
        // the mock.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("everything allowed") << "" << true;
        QTest::newRow("control allowed after asking the user") << "auth" << true;
        QTest::newRow("network control denied") << "no" << false;
        QTest::newRow("network control not granted at all") << "missing" << false;
        QTest::newRow("Wi-Fi switched off") << "wifi off" << false;
        QTest::newRow("Wi-Fi radio switched off by hardware") << "radio off" << false;
        QTest::newRow("no Wi-Fi device") << "no device" << false;
        QTest::newRow("first Wi-Fi device unavailable") << "unavailable" << false;
        QTest::newRow("NetworkManager not running") << "no daemon" << false;
    }

    // Without access every operation gives its "no Wi-Fi" result and changes nothing, even with
    // the PC on a sensor's network whose profile removeNetworkInfo would otherwise delete.
    void access()
    {
        QFETCH(QString, change);
        QFETCH(bool, allowed);
        QString sensorProfile;
        // There is no adapter to connect here, but the sensor's profile exists all the same, so
        // the profile comparison at the end still has something to protect.
        if (change == "no device") {
            nm.AddEthernetDevice();
            sensorProfile = nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", "");
        } else {
            setUpHome(false);
            sensorProfile = nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", "");
            nm.SetConnected(sensorProfile, dev, sensorAp);
        }
        if (change == "auth" || change == "no")
            nm.SetPermission(NetworkControl, change);
        else if (change == "missing")
            nm.SetPermission(NetworkControl, "");
        else if (change == "wifi off")
            nm.SetManagerProperty("WirelessEnabled", false);
        else if (change == "radio off")
            nm.SetManagerProperty("WirelessHardwareEnabled", false);
        else if (change == "unavailable")
            nm.SetDeviceState(dev, Unavailable);
        // Taken before the daemon may stop, because asking the mock without a daemon would itself
        // fail the test. For the same reason that row returns before the last checks.
        const QStringList profiles = nm.Profiles();
        if (change == "no daemon")
            nm.StopDaemon();

        QCOMPARE(await(service->InitializeWiFi()), allowed);
        if (allowed) {
            // The rows with access end here, after showing that the service really sees the
            // sensor's network.
            QCOMPARE(ssidNow(), QStringLiteral("ZEFRA_a1b2c3"));
            return;
        }
        // Null and not merely empty: stuckDaemon() expects an empty text in a different case.
        QVERIFY(ssidNow().isNull());
        QCOMPARE(await(service->ChangeWifiRouterAsync("HomeNet", "secret-1")), false);
        QVERIFY(!await(service->GetSsidList()).has_value());
        await(service->removeNetworkInfo());
        if (change == "no daemon")
            return;
        // The whole list is compared, so a deleted sensor profile would show, and so would an
        // added one.
        QCOMPARE(nm.Profiles(), profiles);
        QVERIFY(attempts().isEmpty());
        // The members outlive a row, so in the "no device" row dev can still hold the path of an
        // earlier row's device. That object no longer exists, and asking it would fail the test.
        if (!dev.isEmpty() && change != "no device")
            QVERIFY(nm.MethodCalls(dev, "RequestScan").isEmpty());
    }

    // The adapter is looked for once and kept; when it goes, the next call looks again.
    void adapterIsKeptUntilItGoes()
    {
        setUpHome();
        QVERIFY(await(service->InitializeWiFi()));
        QVERIFY(await(service->InitializeWiFi()));
        // Two calls of InitializeWiFi() but one search for devices: the second used the adapter
        // already found.
        QCOMPARE(nm.MethodCalls(ManagerPath, "GetDevices").size(), 1);
        QCOMPARE(ssidNow(), QStringLiteral("HomeNet"));
        // Two calls of InitializeWiFi() and one of GetSSID() make three.
        QCOMPARE(nm.MethodCalls(ManagerPath, "GetPermissions").size(), 3); // asked on every call

        nm.RemoveObject(dev);
        QCOMPARE(await(service->InitializeWiFi()), false); // only the ethernet device is left
        const QString second = nm.AddWiFiDevice("wlan1");
        QVERIFY(await(service->InitializeWiFi()));
        QVERIFY(ssidNow().isNull()); // wlan1 is not connected
        // The profile saved by setUpHome() is still there, so this secured network can be joined
        // on the new device without a passphrase.
        nm.AddAccessPoint(second, "home2", "HomeNet", 2437, Security::Wpa2Psk);
        QVERIFY(await(service->ChangeWifiRouterAsync("HomeNet", "")));
        // Index 2 is the device, which has to be wlan1 and not the removed one.
        QCOMPARE(Text(attempts().value(0).value(2)), second);
    }

    // ---- the connected network ----------------------------------------------------------------

    void getSsid_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("ssid"); // "(null)": a null text
        QTest::addColumn<bool>("notOnSensor");
        // clang-format off
        QTest::newRow("on the router")                         << "home"       << "HomeNet"      << true;
        QTest::newRow("on a sensor's access point")            << "sensor"     << "ZEFRA_a1b2c3" << false;
        // Shows which name is reported when the profile's id and the network's name differ.
        QTest::newRow("the profile's name, not the network's") << "renamed"    << "Home Office"  << true;
        QTest::newRow("not connected")                         << "none"       << "(null)"       << true;
        QTest::newRow("still connecting")                      << "connecting" << "(null)"       << true;
        // clang-format on
    }

    void getSsid()
    {
        QFETCH(QString, state);
        QFETCH(QString, ssid);
        QFETCH(bool, notOnSensor);
        setUpHome(false);
        if (state == "home") {
            // The states without a branch of their own, here "none", leave the PC unconnected.
            nm.SetConnected(homeProfile, dev, homeAp);
        } else if (state == "sensor") {
            nm.SetConnected(nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", ""), dev, sensorAp);
        } else if (state == "renamed") {
            // A second profile for the same network under another id. The expected text is the id,
            // so the name of the access point must not be what comes back.
            nm.SetConnected(nm.AddProfile("Home Office", "HomeNet"), dev, homeAp);
        } else if (state == "connecting") {
            // The outcome has to be set before the activation starts; the connection then stays in
            // its connecting state.
            nm.SetActivationOutcome(homeAp, "never");
            nm.Activate(homeProfile, dev, homeAp);
        }
        const QString got = ssidNow();
        // QString compares a null text equal to an empty one, so QCOMPARE could not tell them
        // apart.
        if (ssid == "(null)")
            QVERIFY2(got.isNull(), qPrintable(got));
        else
            QCOMPARE(got, ssid);
        // Expected to be true in each row except the one on a sensor, even without a connection.
        // Go by this result and not by the function's name.
        QCOMPARE(await(CS::Uty::IsConnectedZefra()), notOnSensor);
    }

    // ---- joining a network ----------------------------------------------------------------

    void changeWifiRouter_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QString>("ssidAfter"); // "(null)": not connected
        QTest::addColumn<QString>("triedAp");   // the one access point tried, "" none
        QTest::addColumn<QString>("method");    // how it was tried
        QTest::addColumn<int>("profilesAdded");

        const QString add = "AddAndActivateConnection", activate = "ActivateConnection";
        // clang-format off
        //        name                                                setup           ssid            joined ssidAfter       triedAp   method      added
        QTest::newRow("open network: a new profile")                 << ""             << "ZEFRA_a1b2c3" << true  << "ZEFRA_a1b2c3" << "sensor" << add      << 1;
        QTest::newRow("secured network with a saved profile")        << "on sensor"    << "HomeNet"      << true  << "HomeNet"      << "home"   << activate << 0;
        // Without a profile a secured network is not tried at all, whatever its security. The PC
        // therefore stays on HomeNet, and the passphrase makes no difference.
        QTest::newRow("WPA2 network without a profile")              << "neighbours"   << "Neighbour"    << false << "HomeNet"      << ""       << ""       << 0;
        QTest::newRow("WPA3 network without a profile")              << "neighbours"   << "Neighbour3"   << false << "HomeNet"      << ""       << ""       << 0;
        QTest::newRow("WEP network without a profile")               << "neighbours"   << "OldWep"       << false << "HomeNet"      << ""       << ""       << 0;
        QTest::newRow("no network of that name")                     << ""             << "Nowhere"      << false << "HomeNet"      << ""       << ""       << 0;
        QTest::newRow("the name differs in case")                    << ""             << "homenet"      << false << "HomeNet"      << ""       << ""       << 0;
        // The second access point would work, so a service that went on to it would return true
        // and fail this row. The attempt has already cost the PC its old connection, and the
        // profile made for it is gone again, hence "(null)" and 0.
        QTest::newRow("two networks of one name: the first is tried") << "twins"       << "Twin"         << false << "(null)"       << "twin1"  << add      << 0;
        QTest::newRow("the saved profile's connection fails")        << "home fails"   << "HomeNet"      << false << "(null)"       << "home"   << activate << 0;
        QTest::newRow("the connection never completes")              << "sensor hangs" << "ZEFRA_a1b2c3" << false << "(null)"       << "sensor" << add      << 0;
        QTest::newRow("a network that only the scan finds")          << "late"         << "Late"         << true  << "Late"         << "late"   << add      << 1;
        // A failed scan does not end the operation: here and in the next row the access point is
        // already known, so the join goes ahead without new results.
        QTest::newRow("scan refused: the list at hand")              << "scan refused" << "ZEFRA_a1b2c3" << true  << "ZEFRA_a1b2c3" << "sensor" << add      << 1;
        QTest::newRow("scan never finishes: a bounded wait")         << "scan hangs"   << "ZEFRA_a1b2c3" << true  << "ZEFRA_a1b2c3" << "sensor" << add      << 1;
        // clang-format on
    }

    // The first access point of exactly that name, with a saved profile or (open networks) a new
    // one; the passphrase given is never sent or printed.
    void changeWifiRouter()
    {
        QFETCH(QString, setup);
        QFETCH(QString, ssid);
        QFETCH(bool, joined);
        QFETCH(QString, ssidAfter);
        QFETCH(QString, triedAp);
        QFETCH(QString, method);
        QFETCH(int, profilesAdded);
        setUpHome();
        if (setup == "on sensor") {
            // Starts on the sensor, since joining HomeNet while already connected to it would show
            // little.
            nm.SetConnected(nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", ""), dev, sensorAp);
        } else if (setup == "neighbours") {
            nm.AddAccessPoint(dev, "n2", "Neighbour", 2462, Security::Wpa2Psk);
            nm.AddAccessPoint(dev, "n3", "Neighbour3", 2462, Security::Wpa3Sae);
            nm.AddAccessPoint(dev, "wep", "OldWep", 2422, Security::Wep);
        } else if (setup == "twins") {
            // The path returned for the new access point goes straight into the outcome, so only
            // the first twin fails.
            nm.SetActivationOutcome(nm.AddAccessPoint(dev, "twin1", "Twin", 2412), "failed");
            nm.AddAccessPoint(dev, "twin2", "Twin", 2437);
        } else if (setup == "home fails") {
            nm.SetConnected(nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", ""), dev, sensorAp);
            nm.SetActivationOutcome(homeAp, "failed");
        } else if (setup == "sensor hangs") {
            nm.SetActivationOutcome(sensorAp, "never");
        } else if (setup == "late") {
            nm.AddAccessPointAfterScan(dev, "late", "Late", 2412);
            // The scan takes 60 ms, so the service has to wait for its end to see the new access
            // point.
            nm.SetScan("complete", 60);
        } else if (setup == "scan refused") {
            nm.SetScan("refuse");
        } else if (setup == "scan hangs") {
            nm.SetScan("never");
        }
        // Read after the set-up, so the profiles made above do not count as added by the service.
        const QStringList before = nm.Profiles();
        // A different, easily found text per row: the tag "no network of that name" gives
        // pass-no_network_of_that_name-never-sent. A match in a message or a call can therefore
        // only come from this passphrase.
        const QString pass =
            QStringLiteral("pass-%1-never-sent").arg(QTest::currentDataTag()).replace(' ', '_');

        QElapsedTimer t;
        t.start();
        bool result = false;
        {
            // The trap covers only the operation, so the checks below print as usual.
            MessageTrap trap;
            MessageTrap::lines.clear();
            result = await(service->ChangeWifiRouterAsync(ssid, pass));
        }
        QCOMPARE(result, joined);
        QVERIFY2(elapsedMs(t) < 10000, "the operation did not end in its bounds");
        for (const QString& line : MessageTrap::lines)
            QVERIFY2(!line.contains(pass), qPrintable(line));
        // Without any message the search above would pass without having looked at anything.
        QVERIFY2(!MessageTrap::lines.isEmpty(), "no diagnostic line at all (a debug build prints them)");

        // One scan request in each row, including those where the scan is refused or the join
        // fails.
        QCOMPARE(nm.MethodCalls(dev, "RequestScan").size(), 1);
        const QList<QVariantList> tried = attempts();
        // Text() writes out nested maps too, so a passphrase placed deep inside the settings of a
        // new profile is found as well.
        for (const QVariantList& call : tried)
            QVERIFY2(!Text(call).contains(pass), qPrintable(Text(call)));
        if (triedAp.isEmpty()) {
            // With nothing tried, value(0) gives an empty list where an index would be out of
            // range.
            QVERIFY2(tried.isEmpty(), qPrintable(Text(tried.value(0))));
        } else {
            QCOMPARE(tried.size(), 1);
            QCOMPARE(tried[0].value(0).toString(), method);
            QCOMPARE(Text(tried[0].value(2)), dev);
            QCOMPARE(Text(tried[0].value(3)), ap(triedAp));
            // Only this method passes the path of a saved profile at index 1; the other passes the
            // settings of a new one. The rows that use it all join HomeNet.
            if (method == "ActivateConnection")
                QCOMPARE(Text(tried[0].value(1)), homeProfile);
        }

        const QString after = ssidNow();
        if (ssidAfter == "(null)")
            QVERIFY2(after.isNull(), qPrintable(after));
        else
            QCOMPARE(after, ssidAfter);
        // An activation that never completes has to be withdrawn by the service. The path "/" is
        // how the device reports that it has no active connection.
        if (setup == "sensor hangs") {
            QCOMPARE(nm.MethodCalls(ManagerPath, "DeactivateConnection").size(), 1);
            QCOMPARE(Text(nm.Property(dev, DeviceIface, "ActiveConnection")), QStringLiteral("/"));
        }

        // The profiles: one more for an open network joined; one made for a failed attempt goes.
        QStringList now = nm.Profiles();
        QCOMPARE(now.size(), before.size() + profilesAdded);
        for (const QString& p : before)
            QVERIFY(now.contains(p));
        // A new profile is listed last. Its id is the network's name and the SSID is stored as raw
        // UTF-8 bytes; an open network must not get a security group.
        if (profilesAdded == 1) {
            const QString made = now.last();
            const auto settings = nm.ProfileSettings(made);
            QCOMPARE(settings["connection"]["id"].toString(), ssid);
            QCOMPARE(settings["802-11-wireless"]["ssid"].toByteArray(), ssid.toUtf8());
            QVERIFY(!settings.contains("802-11-wireless-security"));
        }
    }

    // ---- forgetting a sensor's network ----------------------------------------------------

    void removeNetworkInfo_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("on a sensor: its profile goes") << "sensor" << true;
        QTest::newRow("still joining a sensor: its profile goes") << "joining sensor" << true;
        QTest::newRow("on the router: nothing goes") << "home" << false;
        QTest::newRow("not connected: nothing goes") << "none" << false;
        QTest::newRow("deletion refused: completes anyway") << "refused" << false;
    }

    void removeNetworkInfo()
    {
        QFETCH(QString, state);
        QFETCH(bool, deleted);
        // Only the "home" row begins on the router. The sensor's profile is then saved in each
        // row, so "home" and "none" show that a saved profile alone is no reason to delete it.
        setUpHome(state == "home");
        const QString sensorProfile = nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", "");
        if (state == "sensor" || state == "refused")
            nm.SetConnected(sensorProfile, dev, sensorAp);
        // Here the activation is under way but never completes, so the device has a connection
        // that is not yet established.
        if (state == "joining sensor") {
            nm.SetActivationOutcome(sensorAp, "never");
            nm.Activate(sensorProfile, dev, sensorAp);
        }
        // Replaces Delete on this one profile with code that raises an error. The call is still
        // recorded, which the count at the end relies on.
        if (state == "refused")
            nm.AddMethod(sensorProfile, ConnectionIface, "Delete", "", "",
                         "raise dbus.exceptions.DBusException('not allowed', "
                         "name='org.freedesktop.NetworkManager.PermissionDenied')");

        await(service->removeNetworkInfo());
        QCOMPARE(!nm.Profiles().contains(sensorProfile), deleted);
        QVERIFY(nm.Profiles().contains(homeProfile));
        // With the profile the connection made from it must go too.
        if (deleted)
            QCOMPARE(Text(nm.Property(dev, DeviceIface, "ActiveConnection")), QStringLiteral("/"));
        // Asked only when the profile still exists, since a deleted object cannot report its
        // calls. The refused row must show one attempt, the others none.
        if (!deleted)
            QCOMPARE(nm.MethodCalls(sensorProfile, "Delete").size(), state == "refused" ? 1 : 0);
    }

    // ---- the network list -----------------------------------------------------------------

    // 2.4 GHz names (below 3000 MHz) in the scan's order, duplicates kept, blank names left out.
    void ssidListKeeps24GHzNames()
    {
        setUpHome();
        nm.AddAccessPoint(dev, "office5", "Office5G", 5180, Security::Wpa2Psk);
        // Three spaces count as blank, just like the empty name on the next line.
        nm.AddAccessPoint(dev, "blank", "   ", 2412);
        nm.AddAccessPoint(dev, "hidden", "", 2437, Security::Wpa2Psk);
        nm.AddAccessPoint(dev, "ch14", "Channel14", 2484);
        // 4920 lies above the limit of 3000 although it is below the usual 5 GHz channels, so this
        // name is left out.
        nm.AddAccessPoint(dev, "jp49", "Band49", 4920);
        nm.AddAccessPoint(dev, "home5", "HomeNet", 5200, Security::Wpa2Psk);
        nm.AddAccessPoint(dev, "home24b", "HomeNet", 2462, Security::Wpa2Psk);
        nm.AddAccessPoint(dev, "wifi6e", "SixGHz", 5955, Security::Wpa3Sae);
        nm.AddAccessPoint(dev, "kaigi", "会議室", 2412, Security::Wpa2Psk);
        // Appears only when the scan ends, so its place at the end of the list shows that the
        // operation waited.
        nm.AddAccessPointAfterScan(dev, "late", "Late", 2437);
        nm.SetScan("complete", 60);

        const auto list = await(service->GetSsidList());
        QVERIFY(list.has_value());
        // HomeNet is there twice, for 2437 and 2462; its third access point at 5200 is left out.
        // The sensor comes second because setUpHome() added it second.
        QCOMPARE(*list, (QStringList{"HomeNet", "ZEFRA_a1b2c3", "Channel14", "HomeNet", "会議室", "Late"}));
        QCOMPARE(nm.MethodCalls(dev, "RequestScan").size(), 1);
    }

    // ---- a daemon that stops answering --------------------------------------------------------

    void stuckDaemon_data()
    {
        QTest::addColumn<QString>("stalled"); // "" the whole daemon
        QTest::addColumn<QString>("operation");
        // One word per operation run, joined by spaces. For "all" these are, in order,
        // InitializeWiFi, GetSSID, the join, the list and the removal.
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("frozen daemon")                     << ""                         << "all"         << "false null false none done";
        QTest::newRow("permissions never answered")        << "GetPermissions"           << "init"        << "false";
        QTest::newRow("scan request never answered: join") << "RequestScan"              << "join sensor" << "false";
        QTest::newRow("scan request never answered: list") << "RequestScan"              << "list"        << "none";
        QTest::newRow("new profile never answered")        << "AddAndActivateConnection" << "join sensor" << "false";
        QTest::newRow("activation never answered")         << "ActivateConnection"       << "join home"   << "false";
        // The removal has no result to compare, so "done" says only that it returned.
        QTest::newRow("deletion never answered")           << "Delete"                   << "remove"      << "done";
        // Empty and not null: a connection exists, but its name could not be read.
        QTest::newRow("connection details never answered") << "active connection"        << "ssid"        << "(empty)";
        // clang-format on
    }

    // Every call has a time limit on the time scale: the operation ends with its failure value.
    void stuckDaemon()
    {
        QFETCH(QString, stalled);
        QFETCH(QString, operation);
        QFETCH(QString, result);
        // Must come before the stall is worked out, which depends on the scale.
        Kit::Timing::SetScale(0.04);
        // "join home" must not begin on HomeNet, and "remove" needs a sensor's connection to have
        // something to delete, so both are put on the sensor next.
        setUpHome(operation != "join home");
        if (operation == "join home" || operation == "remove")
            nm.SetConnected(nm.AddProfile("ZEFRA_a1b2c3", "ZEFRA_a1b2c3", ""), dev, sensorAp);
        // Stuck for longer than the limit of the call that waits (the frozen daemon: of all five
        // operations' first reads).
        const bool read = stalled.isEmpty() || stalled == "GetPermissions" || stalled == "active connection";
        const auto limit = read ? 8 * ChangeApService::QueryTimeout : ChangeApService::ActionTimeout;
        // The stall outlasts the scaled limit by 600 ms of real time. If the scaled limit were 400
        // ms, the daemon would be stuck for 1000 ms and the calls below would be given 1.0
        // seconds.
        const int stallMs = static_cast<int>(Kit::Timing::Scaled(limit).count()) + 600;
        // The stall comes after all other set-up, because those calls need a daemon that answers.
        if (stalled.isEmpty()) {
            nm.Freeze(stallMs / 1000.0);
        } else if (stalled == "active connection") {
            // The path has to be read first. Only GetAll of this one object is replaced, so the
            // service finds the connection but gets no details in time.
            const QString active = Text(nm.Property(dev, DeviceIface, "ActiveConnection"));
            nm.AddMethod(active, "org.freedesktop.DBus.Properties", "GetAll", "s", "a{sv}",
                         QStringLiteral("time.sleep(%1); ret = {}").arg(stallMs / 1000.0));
        } else {
            nm.StallOn(stalled, stallMs / 1000.0);
        }

        QElapsedTimer t;
        t.start();
        QStringList results;
        const auto join = [&](const QString& ssid) {
            results << (await(service->ChangeWifiRouterAsync(ssid, "x")) ? "true" : "false");
        };
        if (operation == "all" || operation == "init")
            results << (await(service->InitializeWiFi()) ? "true" : "false");
        if (operation == "all" || operation == "ssid") {
            const QString ssid = ssidNow();
            // Keeps null and empty apart, which a plain comparison of the texts would not do.
            results << (ssid.isNull()    ? QStringLiteral("null")
                        : ssid.isEmpty() ? QStringLiteral("(empty)")
                                         : ssid);
        }
        if (operation == "all" || operation == "join sensor")
            join("ZEFRA_a1b2c3");
        if (operation == "join home")
            join("HomeNet");
        if (operation == "all" || operation == "list")
            results << (await(service->GetSsidList()).has_value() ? "list" : "none");
        if (operation == "all" || operation == "remove") {
            await(service->removeNetworkInfo());
            results << "done";
        }
        // Taken before the checks, so that only the operations are measured.
        const int took = elapsedMs(t);
        QCOMPARE(results.join(' '), result);
        // Ending before the daemon wakes proves that the service's own time limits ended the
        // operation, not a late answer.
        QVERIFY2(
            took < stallMs,
            qPrintable(QStringLiteral("took %1 ms, the daemon was stuck for %2 ms").arg(took).arg(stallMs)));
        // The daemon may still be stuck. init() waits only 200 ms before it takes the daemon for
        // gone, so the test stays until it answers again.
        QVERIFY(nm.WaitResponsive());
    }

    // The kit's connectivity takes NetworkManager's view: it hears the PC leave the internet for
    // a sensor's own network and come back (what the set-up pages subscribe to).
    void kitConnectivityFollowsTheNetwork()
    {
        setUpHome();
        // Only the sensor's reach is changed; HomeNet keeps the default, which is reported as
        // Internet.
        nm.SetReach(sensorAp, 50);
        // Makes sure that the state comes from this source and not from another one.
        QCOMPARE(Kit::Connectivity::SourceName(), QStringLiteral("networkinformation"));
        QTRY_COMPARE(Kit::Connectivity::NetworkAccess(), Kit::NetworkAccess::Internet);
        QList<Kit::NetworkAccess> seen;
        const auto c = connect(Kit::Connectivity::Instance(), &Kit::Connectivity::ConnectivityChanged, this,
                               [&seen](Kit::NetworkAccess a) { seen << a; });
        QVERIFY(await(service->ChangeWifiRouterAsync("ZEFRA_a1b2c3", "")));
        // Looks at the latest signal only, so states passed on the way do not matter. Before the
        // first signal the index is -1, for which value() gives a default and does not fail.
        QTRY_COMPARE(seen.value(seen.size() - 1), Kit::NetworkAccess::Local);
        QVERIFY(await(service->ChangeWifiRouterAsync("HomeNet", "")));
        QTRY_COMPARE(seen.value(seen.size() - 1), Kit::NetworkAccess::Internet);
        // The handler holds a reference to the local list, while the fixture named as its context
        // lives on.
        disconnect(c);
    }

    // ---- the mock's hooks (the end-to-end tests bring links up and down with them) -------------

    void hooksFollowActivation()
    {
        setUpHome();
        QTemporaryDir dir;
        const QString file = dir.filePath("hooks.log");
        // The word after the script becomes $0 for sh, so the argument that the mock appends
        // arrives as $1. The expected lines show that it is the profile's name.
        nm.SetHook("activated", {"sh", "-c", "echo up \"$1\" >> '" + file + "'", "hook"});
        nm.SetHook("deactivated", {"sh", "-c", "echo down \"$1\" >> '" + file + "'", "hook"});
        QVERIFY(await(service->ChangeWifiRouterAsync("ZEFRA_a1b2c3", "")));
        QVERIFY(await(service->ChangeWifiRouterAsync("HomeNet", "")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The hooks were set after HomeNet was connected, so its first "up" is not in the file.
        // Each change then gives a pair, with the old link down before the new one comes up.
        QCOMPARE(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"down HomeNet", "up ZEFRA_a1b2c3", "down ZEFRA_a1b2c3", "up HomeNet"}));
    }
};

// The guiless main still provides the event loop that await() needs. The moc file is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(ChangeApServiceTest)
#include "tst_changeap.moc"
