#pragma once
// A NetworkManager for tests: a private D-Bus daemon used as the system bus, and python-dbusmock
// on it with the project's template (tests/tools/nm_mock_template.py, which loads the stock
// "networkmanager" template itself). The test process, or a program it starts, is pointed at the
// bus with UseAsSystemBus() or Environment(). A control call that fails fails the running test
// (and gives an empty value). Both processes end with the test process.
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace NmMockTest {

inline const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString ManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString DeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
inline const QString WirelessIface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
inline const QString ActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString NetworkControl = QStringLiteral("org.freedesktop.NetworkManager.network-control");

// Device states (NMDeviceState).
constexpr int Unavailable = 20;
constexpr int Disconnected = 30;

// An access point's security as NetworkManager reports it (Flags, WpaFlags, RsnFlags).
enum class Security { Open, Wep, WpaPsk, Wpa2Psk, Wpa3Sae, Wpa2Enterprise };

// Any D-Bus value as text (object paths as paths, byte arrays as UTF-8), nested ones included.
QString Text(const QVariant& value);

class NmMock {
public:
    NmMock();
    ~NmMock();
    NmMock(const NmMock&) = delete;
    NmMock& operator=(const NmMock&) = delete;

    // The bus and the daemon; false (with the reason) when either does not come up.
    bool Start(QString* why = nullptr);
    void Stop();
    // Only the daemon (the bus stays): NetworkManager gone, and back.
    void StopDaemon();
    bool StartDaemon(QString* why = nullptr);

    QString BusAddress() const { return address_; }
    // This process's system bus (before its first use of the system bus).
    void UseAsSystemBus() const;
    // For a child process: its system bus is this one.
    QProcessEnvironment Environment() const;
    // The daemon's log of calls (for a failing test's message).
    QString Log() const;

    // ---- set-up: org.freedesktop.DBus.Mock on /org/freedesktop --------------------------------
    // Everything back to the start (no devices, profiles or settings of earlier tests).
    void Reset();
    QString AddWiFiDevice(const QString& name = QStringLiteral("wlan0"), int state = Disconnected);
    QString AddEthernetDevice(const QString& name = QStringLiteral("eth0"));
    QString AddAccessPoint(const QString& device, const QString& name, const QString& ssid, uint frequencyMhz,
                           Security security = Security::Open, int strength = 70);
    // Appears when the next scan finishes.
    QString AddAccessPointAfterScan(const QString& device, const QString& name, const QString& ssid,
                                    uint frequencyMhz, Security security = Security::Open);
    // A saved profile; keyMgmt "" is an open network.
    QString AddProfile(const QString& id, const QString& ssid,
                       const QString& keyMgmt = QStringLiteral("wpa-psk"));
    // Connected at once; returns the active connection.
    QString SetConnected(const QString& profile, const QString& device, const QString& accessPoint);
    void SetPermission(const QString& name, const QString& value);
    void SetManagerProperty(const QString& name, const QVariant& value);
    void SetDeviceState(const QString& device, int state);
    void SetScan(const QString& mode, int delayMs = 20);
    void SetActivationOutcome(const QString& accessPoint, const QString& outcome);
    // The manager's State while connected through the access point: 70 the internet (default),
    // 60 a site, 50 the local link only (a sensor's own network).
    void SetReach(const QString& accessPoint, int state);
    void Freeze(double seconds);
    void StallOn(const QString& method, double seconds);
    void SetHook(const QString& event, const QStringList& argv);
    void RemoveObject(const QString& path);
    // A method of an object replaced by Python code (for example one that raises an error).
    void AddMethod(const QString& path, const QString& iface, const QString& name, const QString& in,
                   const QString& out, const QString& code);

    // ---- what NetworkManager was asked and holds ---------------------------------------------
    // The arguments of each call of `method` on the object at `path`.
    QList<QVariantList> MethodCalls(const QString& path, const QString& method);
    // Starts an activation as a client would (ActivateConnection); returns the active connection.
    QString Activate(const QString& profile, const QString& device, const QString& accessPoint);
    QStringList Profiles();
    QMap<QString, QVariantMap> ProfileSettings(const QString& profile);
    QVariant Property(const QString& path, const QString& iface, const QString& name);
    // Waits until the daemon answers again (after Freeze or StallOn).
    bool WaitResponsive(int ms = 15000);

private:
    QVariantList call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}, int timeoutMs = 10000);
    QVariantList mock(const QString& method, const QVariantList& args = {});
    QTemporaryDir dir_;
    QProcess bus_;
    QProcess daemon_;
    QString address_;
    QString connectionName_;
};

} // namespace NmMockTest
