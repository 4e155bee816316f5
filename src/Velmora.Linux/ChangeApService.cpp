/*
 * Lists and joins Wi-Fi networks by talking to NetworkManager over the system bus in coroutines.
 * GetSSID, removeNetworkInfo, GetSsidList and ChangeWifiRouterAsync start with InitializeWiFi,
 * which checks access and settles CurrentAdapter, the path the later steps work on. Bus calls go
 * through call(), which turns error replies and missed time limits into WifiError. Several helpers
 * read an error that is not a timeout as an object that has vanished and go on, but pass a timeout
 * up to the operation that called them, which logs it.
 */
#include "ChangeApService.h"

#include "kit/DebugLog.h"
#include "kit/Timing.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <algorithm>

namespace Velmora::Linux {
namespace {

using SettingsMap = QMap<QString, QVariantMap>;
using std::chrono::milliseconds;

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString ManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString SettingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString ConnectionIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString DeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString WirelessIface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString AccessPointIface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString ActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString PropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");

const QString WirelessEnabled = QStringLiteral("WirelessEnabled");
const QString WirelessHardwareEnabled = QStringLiteral("WirelessHardwareEnabled");
const QString DeviceType = QStringLiteral("DeviceType");
const QString State = QStringLiteral("State");
const QString ActiveConnection = QStringLiteral("ActiveConnection");
const QString LastScan = QStringLiteral("LastScan");
const QString NetworkControl = QStringLiteral("org.freedesktop.NetworkManager.network-control");
// removeNetworkInfo deletes a profile just when its name begins with this, which keeps networks
// with other names out of its reach.
const QString SensorPrefix = QStringLiteral("ZEFRA_");

constexpr uint DeviceTypeWifi = 2;
constexpr uint DeviceStateUnavailable = 20; // this and below (unknown, unmanaged): not usable
constexpr uint ActiveActivated = 2;
constexpr uint ActiveDeactivating = 3;
constexpr uint ApFlagPrivacy = 0x1;
constexpr uint WifiBandLimitMhz = 3000; // below: the 2.4 GHz band

void registerTypes()
{
    // A local static is initialised once, so the type is registered at the first call and later
    // calls cost next to nothing. Until then QtDBus cannot write or read the nested settings map.
    static const bool registered = [] {
        qDBusRegisterMetaType<SettingsMap>();
        return true;
    }();
    (void)registered;
}

bool isTimeout(const QString& errorName)
{
    // A reply that did not come can be reported under any of these names. The difference matters
    // to callers: a timeout says nothing about the object, while they take another error as a sign
    // that it has gone or refused.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

QDBusMessage method(const QString& path, const QString& iface, const char* name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, iface, QString::fromLatin1(name));
    // A NetworkManager that is not running stays off: nothing is started for us.
    message.setAutoStartService(false);
    return message;
}

QDBusObjectPath objectPath(const QString& path)
{
    return QDBusObjectPath(path);
}

// One call within its time limit (a designed duration on the time scale); an error reply or no
// reply in time fails with WifiError.
QCoro::Task<QDBusMessage> call(QDBusMessage message, milliseconds limit)
{
    registerTypes();
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(Kit::Timing::Scaled(limit).count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw WifiError(reply.errorName(), reply.errorMessage(), isTimeout(reply.errorName()));
    // Anything else would look like a reply without arguments, and callers would take its missing
    // values for zeros and empty lists.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw WifiError(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                        QStringLiteral("no reply message"), false);
    co_return reply;
}

QVariant unwrap(const QVariant& value)
{
    // Properties.Get wraps its value in a variant of its own, which QtDBus hands over as
    // QDBusVariant. One layer is taken off; a value from a property map comes without it and
    // passes unchanged.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// Path, interface and name are taken by value because a coroutine can outlive the expression that
// calls it: a reference to a temporary could dangle after the first suspension.
QCoro::Task<QVariant> property(QString path, QString iface, QString name)
{
    QDBusMessage message = method(path, PropertiesIface, "Get");
    message << iface << name;
    const QDBusMessage reply = co_await call(message, ChangeApService::QueryTimeout);
    co_return unwrap(reply.arguments().value(0));
}

QCoro::Task<QVariantMap> properties(QString path, QString iface)
{
    QDBusMessage message = method(path, PropertiesIface, "GetAll");
    message << iface;
    const QDBusMessage reply = co_await call(message, ChangeApService::QueryTimeout);
    co_return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

QList<QDBusObjectPath> paths(const QDBusMessage& reply)
{
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0));
}

QString pathOf(const QVariant& value)
{
    const QString path = unwrap(value).value<QDBusObjectPath>().path();
    // NetworkManager writes / where it means no object. Making it empty lets callers test for both
    // cases with isEmpty().
    return path == QLatin1String("/") ? QString() : path;
}

// A hidden network's name: empty, all zero bytes, or white space only.
bool isBlank(const QByteArray& ssid)
{
    // all_of is true for an empty array, so this covers the empty name too. Zero bytes need a test
    // of their own, because trimmed() removes white space and not null characters.
    if (std::all_of(ssid.begin(), ssid.end(), [](char c) { return c == 0; }))
        return true;
    return QString::fromUtf8(ssid).trimmed().isEmpty();
}

void log(const QString& line)
{
    Kit::DebugLog(line);
}

} // namespace

WifiError::WifiError(const QString& name, const QString& message, bool timedOut)
    : std::runtime_error((name + QStringLiteral(": ") + message).toStdString()), name_(name),
      timedOut_(timedOut)
{}

// ---- access and the adapter ---------------------------------------------------------------

QCoro::Task<bool> ChangeApService::requestAccess()
{
    // Unlike the helpers below, this one catches timeouts as well: no answer counts as no access,
    // so InitializeWiFi returns false instead of throwing.
    try {
        const QVariant enabled = co_await property(ManagerPath, ManagerIface, WirelessEnabled);
        const QVariant hardware = co_await property(ManagerPath, ManagerIface, WirelessHardwareEnabled);
        if (!enabled.toBool() || !hardware.toBool()) {
            log(QStringLiteral("InitializeWiFi/access=Wi-Fi switched off"));
            co_return false;
        }
        QDBusMessage message = method(ManagerPath, ManagerIface, "GetPermissions");
        const QDBusMessage reply = co_await call(message, QueryTimeout);
        const auto permissions = qdbus_cast<QMap<QString, QString>>(reply.arguments().value(0));
        const QString control = permissions.value(NetworkControl);
        // "auth": the desktop asks the user when a change is made.
        if (control != QLatin1String("yes") && control != QLatin1String("auth")) {
            log(QStringLiteral("InitializeWiFi/access=denied"));
            co_return false;
        }
        co_return true;
    } catch (const WifiError& e) {
        log(QStringLiteral("InitializeWiFi/access=no answer from NetworkManager: ") + e.Name());
        co_return false;
    }
}

QCoro::Task<bool> ChangeApService::adapterUsable(QString device)
{
    const QVariant state = co_await property(device, DeviceIface, State);
    // 20 and below are not usable; a device that is merely disconnected has state 30 and passes,
    // since it can still scan and join.
    co_return state.toUInt() > DeviceStateUnavailable;
}

QCoro::Task<QString> ChangeApService::firstWifiDevice()
{
    QDBusMessage message = method(ManagerPath, ManagerIface, "GetDevices");
    const QDBusMessage reply = co_await call(message, QueryTimeout);
    const QList<QDBusObjectPath> devices = paths(reply);
    for (const QDBusObjectPath& device : devices) {
        const QString path = device.path();
        const QVariant type = co_await property(path, DeviceIface, DeviceType);
        if (type.toUInt() == DeviceTypeWifi)
            co_return path;
    }
    co_return QString();
}

QCoro::Task<bool> ChangeApService::InitializeWiFi()
{
    const bool allowed = co_await requestAccess();
    if (!allowed)
        co_return false;
    // An adapter found earlier is asked again each time, because it may have been unplugged or
    // switched off since. If it is no longer usable, the search below may settle on another one.
    if (!CurrentAdapter.isEmpty()) {
        bool usable = false;
        try {
            usable = co_await adapterUsable(CurrentAdapter);
        } catch (const WifiError& e) {
            // A co_await may not stand in a handler, so for other errors the handler falls through
            // with usable still false, and the new search follows after the block.
            if (e.TimedOut())
                throw;
            // The device has gone: look for the adapter again.
        }
        if (usable)
            co_return true;
    }
    const QString device = co_await firstWifiDevice();
    if (device.isEmpty()) {
        log(QStringLiteral("InitializeWiFi/adapter=none"));
        co_return false;
    }
    const bool usable = co_await adapterUsable(device);
    if (!usable) {
        log(QStringLiteral("InitializeWiFi/adapter=unavailable ") + device);
        co_return false;
    }
    CurrentAdapter = device;
    co_return true;
}

// ---- the connected network ----------------------------------------------------------------

QCoro::Task<std::optional<ChangeApService::ActiveProfile>> ChangeApService::activeProfile()
{
    const QVariant active = co_await property(CurrentAdapter, DeviceIface, ActiveConnection);
    ActiveProfile profile;
    profile.activePath = pathOf(active);
    if (profile.activePath.isEmpty())
        co_return std::nullopt;
    QVariantMap values;
    try {
        values = co_await properties(profile.activePath, ActiveIface);
    } catch (const WifiError& e) {
        if (e.TimedOut())
            throw;
        co_return std::nullopt; // the connection ended meanwhile
    }
    profile.settingsPath = pathOf(values.value(QStringLiteral("Connection")));
    profile.id = values.value(QStringLiteral("Id")).toString(); // the profile's connection.id
    profile.state = values.value(State).toUInt();
    co_return profile;
}

QCoro::Task<QString> ChangeApService::GetSSID()
{
    // Outside the try block: a WifiError from the adapter checks reaches the caller, while one
    // from the steps below ends in an empty name.
    const bool ready = co_await InitializeWiFi();
    if (!ready)
        co_return QString();
    try {
        const std::optional<ActiveProfile> profile = co_await activeProfile();
        // A connection still being set up or torn down counts as none. The name returned is the
        // profile's id, which for a profile made by ChangeWifiRouterAsync is the network's name.
        if (!profile || profile->state != ActiveActivated)
            co_return QString();
        co_return profile->id;
    } catch (const WifiError& e) {
        log(QStringLiteral("GetSSID/error=") + e.Name());
        co_return QStringLiteral("");
    }
}

QCoro::Task<> ChangeApService::removeNetworkInfo()
{
    try {
        const bool ready = co_await InitializeWiFi();
        if (!ready)
            co_return;
        const std::optional<ActiveProfile> profile = co_await activeProfile();
        // The connection's state is not looked at, so a profile still connecting is deleted as
        // well. With id ZEFRA_01 the profile goes; with id Home, or without a settings path,
        // nothing happens.
        if (!profile || profile->settingsPath.isEmpty() || !profile->id.startsWith(SensorPrefix))
            co_return;
        log(QStringLiteral("removeNetworkInfo/profile=") + profile->id);
        QDBusMessage message = method(profile->settingsPath, ConnectionIface, "Delete");
        co_await call(message, ActionTimeout);
    } catch (const WifiError& e) {
        log(QStringLiteral("removeNetworkInfo/error=") + e.Name());
    }
}

// ---- scanning -----------------------------------------------------------------------------

QCoro::Task<> ChangeApService::scan()
{
    // Read before the request, because a quick scan could otherwise finish before its old time was
    // noted and the change be missed. Without a readable time the optional stays empty and the
    // loop below waits its full limit.
    std::optional<qlonglong> before;
    try {
        const QVariant last = co_await property(CurrentAdapter, WirelessIface, LastScan);
        before = last.toLongLong();
    } catch (const WifiError& e) {
        if (e.TimedOut())
            throw;
    }
    QDBusMessage request = method(CurrentAdapter, WirelessIface, "RequestScan");
    request << QVariantMap();
    try {
        // The reply says that the scan was accepted and not that it is done, which is why the loop
        // below polls LastScan.
        co_await call(request, ActionTimeout);
    } catch (const WifiError& e) {
        if (e.TimedOut())
            throw;
        // Refused (a scan has just been made, or is not allowed): the list at hand is recent.
        log(QStringLiteral("scan/refused=") + e.Name());
        co_return;
    }
    QElapsedTimer waited;
    waited.start();
    const milliseconds limit = Kit::Timing::Scaled(ScanWait);
    while (waited.elapsed() < limit.count()) {
        co_await Kit::Timing::Delay(PollInterval);
        if (!before)
            continue; // no scan time to watch: the bounded wait alone
        const QVariant last = co_await property(CurrentAdapter, WirelessIface, LastScan);
        // Any change ends the wait, whatever the values: before the first scan the property is -1,
        // so a step from -1 to 52000 counts like one from 52000 to 60000.
        if (last.toLongLong() != *before)
            co_return;
    }
    // Running out of time is no error: callers go on with the access points known so far.
    if (before)
        log(QStringLiteral("scan/finished=not in time"));
}

QCoro::Task<QList<ChangeApService::AccessPoint>> ChangeApService::accessPoints()
{
    QDBusMessage message = method(CurrentAdapter, WirelessIface, "GetAllAccessPoints");
    const QDBusMessage reply = co_await call(message, QueryTimeout);
    const QList<QDBusObjectPath> found = paths(reply);
    QList<AccessPoint> list;
    for (const QDBusObjectPath& p : found) {
        AccessPoint ap;
        ap.path = p.path();
        QVariantMap values;
        try {
            values = co_await properties(ap.path, AccessPointIface);
        } catch (const WifiError& e) {
            if (e.TimedOut())
                throw;
            continue; // gone since the list was made
        }
        ap.ssid = values.value(QStringLiteral("Ssid")).toByteArray();
        ap.frequency = values.value(QStringLiteral("Frequency")).toUInt();
        // All three must be clear. A WEP network shows in the privacy bit alone, a WPA2 network in
        // RsnFlags, so testing one field would take some protected networks for open.
        ap.open = (values.value(QStringLiteral("Flags")).toUInt() & ApFlagPrivacy) == 0 &&
                  values.value(QStringLiteral("WpaFlags")).toUInt() == 0 &&
                  values.value(QStringLiteral("RsnFlags")).toUInt() == 0;
        list.append(ap);
    }
    co_return list;
}

QCoro::Task<std::optional<QStringList>> ChangeApService::GetSsidList()
{
    const bool ready = co_await InitializeWiFi();
    if (!ready)
        co_return std::nullopt;
    try {
        co_await scan();
        const QList<AccessPoint> found = co_await accessPoints();
        QStringList names;
        // An access point at 2437 MHz passes, one at 5180 does not. One name is added per access
        // point, so a network with two of them in the band appears twice.
        for (const AccessPoint& ap : found)
            if (ap.frequency < WifiBandLimitMhz && !isBlank(ap.ssid))
                names << QString::fromUtf8(ap.ssid);
        // An empty list means that the scan found nothing suitable; nullopt means that the
        // question could not be answered.
        co_return names;
    } catch (const WifiError& e) {
        log(QStringLiteral("GetSsidList/error=") + e.Name());
        co_return std::nullopt;
    }
}

// ---- joining a network --------------------------------------------------------------------

QCoro::Task<QString> ChangeApService::savedProfileFor(QByteArray ssid)
{
    QDBusMessage message = method(SettingsPath, SettingsIface, "ListConnections");
    const QDBusMessage reply = co_await call(message, QueryTimeout);
    const QList<QDBusObjectPath> profiles = paths(reply);
    QString best;
    qulonglong bestUsed = 0;
    for (const QDBusObjectPath& p : profiles) {
        const QString path = p.path();
        QDBusMessage get = method(path, ConnectionIface, "GetSettings");
        SettingsMap settings;
        try {
            const QDBusMessage got = co_await call(get, QueryTimeout);
            settings = qdbus_cast<SettingsMap>(got.arguments().value(0));
        } catch (const WifiError& e) {
            if (e.TimedOut())
                throw;
            continue; // not visible to this user, or gone
        }
        const QVariantMap connection = settings.value(QStringLiteral("connection"));
        const QVariantMap wireless = settings.value(QStringLiteral("802-11-wireless"));
        if (connection.value(QStringLiteral("type")).toString() != QLatin1String("802-11-wireless") ||
            wireless.value(QStringLiteral("ssid")).toByteArray() != ssid)
            continue;
        const QString mode = wireless.value(QStringLiteral("mode")).toString();
        if (!mode.isEmpty() && mode != QLatin1String("infrastructure"))
            continue; // a hotspot of this PC, not a way to join the network
        const qulonglong used = connection.value(QStringLiteral("timestamp")).toULongLong();
        // Picks the profile used last, with a missing timestamp read as 0. For times 0, 900 and
        // 500 the second wins; the empty test lets a profile that was never used win when there is
        // no other. On a tie the first one stays.
        if (best.isEmpty() || used > bestUsed) {
            best = path;
            bestUsed = used;
        }
    }
    co_return best;
}

QCoro::Task<bool> ChangeApService::waitActivated(QString activePath)
{
    QElapsedTimer waited;
    waited.start();
    const milliseconds limit = Kit::Timing::Scaled(ActivationWait);
    while (true) {
        uint state = 0;
        try {
            const QVariant value = co_await property(activePath, ActiveIface, State);
            state = value.toUInt();
        } catch (const WifiError& e) {
            if (e.TimedOut())
                throw;
            co_return false; // the attempt has ended and gone
        }
        if (state == ActiveActivated)
            co_return true;
        if (state >= ActiveDeactivating)
            co_return false;
        // Checked after the state has been read, so the state is read at least once even with a
        // limit of 0, and once more after the last pause before giving up.
        if (waited.elapsed() >= limit.count())
            break;
        co_await Kit::Timing::Delay(PollInterval);
    }
    // Still on its way: stop it, so that it does not join later behind the caller's back.
    log(QStringLiteral("ChangeWifiRouterAsync/result=not connected in time"));
    QDBusMessage message = method(ManagerPath, ManagerIface, "DeactivateConnection");
    message << QVariant::fromValue(objectPath(activePath));
    try {
        co_await call(message, QueryTimeout);
    } catch (const WifiError&) {
    }
    co_return false;
}

// The network must be among the access points found, and a saved profile is preferred; without one
// an open network gets a new profile, and a secured one is refused. The early returns happen
// before anything has been created, so they leave nothing to clean up.
QCoro::Task<bool> ChangeApService::ChangeWifiRouterAsync(QString ssidName, QString pass)
{
    // Only saved profiles' credentials are used: the passphrase is neither sent, logged nor kept.
    Q_UNUSED(pass)
    const bool ready = co_await InitializeWiFi();
    if (!ready)
        co_return false;
    log(QStringLiteral("ChangeWifiRouterAsync/ssidName=") + ssidName);
    QString created; // a profile made here for an open network
    bool connected = false;
    try {
        co_await scan();
        const QList<AccessPoint> found = co_await accessPoints();
        const QByteArray wanted = ssidName.toUtf8();
        // The match is exact, byte for byte and by case. If several access points share the name,
        // the first listed is taken, and its path is passed on with the activation.
        const auto ap =
            std::find_if(found.begin(), found.end(), [&](const AccessPoint& a) { return a.ssid == wanted; });
        if (ap == found.end()) {
            log(QStringLiteral("ChangeWifiRouterAsync/result=no such network"));
            co_return false;
        }
        const QString profile = co_await savedProfileFor(wanted);
        QString active;
        if (!profile.isEmpty()) {
            // The order of arguments is fixed by the method: profile, device, access point. The
            // reply comes when activation has begun, so its path is handed to waitActivated.
            QDBusMessage message = method(ManagerPath, ManagerIface, "ActivateConnection");
            message << QVariant::fromValue(objectPath(profile))
                    << QVariant::fromValue(objectPath(CurrentAdapter))
                    << QVariant::fromValue(objectPath(ap->path));
            const QDBusMessage reply = co_await call(message, ActionTimeout);
            active = pathOf(reply.arguments().value(0));
        } else if (ap->open) {
            SettingsMap settings;
            // Name, type, network name and mode are enough: NetworkManager fills in the rest of
            // the profile when it adds it. wanted is a byte array, as the setting requires.
            settings.insert(QStringLiteral("connection"),
                            QVariantMap{{QStringLiteral("id"), ssidName},
                                        {QStringLiteral("type"), QStringLiteral("802-11-wireless")}});
            settings.insert(QStringLiteral("802-11-wireless"),
                            QVariantMap{{QStringLiteral("ssid"), wanted},
                                        {QStringLiteral("mode"), QStringLiteral("infrastructure")}});
            QDBusMessage message = method(ManagerPath, ManagerIface, "AddAndActivateConnection");
            message << QVariant::fromValue(settings) << QVariant::fromValue(objectPath(CurrentAdapter))
                    << QVariant::fromValue(objectPath(ap->path));
            const QDBusMessage reply = co_await call(message, ActionTimeout);
            // Noted before the wait, so that the clean-up at the end knows the profile even when
            // waitActivated throws. The reply gives the profile first and the active connection
            // second.
            created = pathOf(reply.arguments().value(0));
            active = pathOf(reply.arguments().value(1));
        } else {
            log(QStringLiteral("ChangeWifiRouterAsync/result=secured network without a saved profile"));
            co_return false;
        }
        if (!active.isEmpty())
            connected = co_await waitActivated(active);
    } catch (const WifiError& e) {
        log(QStringLiteral("ChangeWifiRouterAsync/error=") + e.Name());
    }
    log(QStringLiteral("ChangeWifiRouterAsync/result=") +
        (connected ? QStringLiteral("connected") : QStringLiteral("not connected")));
    // Stands after the catch block because co_await is not allowed in a handler, and so it also
    // runs after an error. created stays empty when a saved profile was used, so that one is not
    // deleted.
    if (!connected && !created.isEmpty()) {
        // Nothing of a failed attempt stays behind: the profile made for it goes again.
        QDBusMessage message = method(created, ConnectionIface, "Delete");
        try {
            co_await call(message, ActionTimeout);
        } catch (const WifiError&) {
        }
    }
    co_return connected;
}

} // namespace Velmora::Linux
