/*
 * Runs a private dbus-daemon and a python-dbusmock process on it, and steers that mock over D-Bus.
 * Start() reads the bus address from the daemon's output, opens a named connection to it and then
 * starts the mock; everything afterwards finds that connection again by its name. The control
 * methods go through mock() or call(), which block until the reply arrives and record an error as
 * a failure of the running test. Replies come back as loosely typed D-Bus values, so the helpers
 * at the top turn them into plain variants or text that a test can compare.
 */
#include "NmMock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

namespace NmMockTest {
namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString MockPath = QStringLiteral("/org/freedesktop");
const QString MockIface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");

// Three bit masks, sent in this order as the last three arguments when an access point is added.
struct Flags {
    uint flags, wpa, rsn;
};

Flags flagsOf(Security s)
{
    // The masks combine by OR: Wpa2Psk gives rsn 0x8 | 0x80 | 0x100 = 0x188, and Wpa3Sae gives
    // 0x488. Wep sets the privacy bit alone, which is all that tells it from Open.
    constexpr uint privacy = 0x1, pairTkip = 0x4, pairCcmp = 0x8, groupTkip = 0x40, groupCcmp = 0x80,
                   psk = 0x100, eap = 0x200, sae = 0x400;
    switch (s) {
    case Security::Open:
        return {0, 0, 0};
    case Security::Wep:
        return {privacy, 0, 0};
    case Security::WpaPsk:
        return {privacy, pairTkip | groupTkip | psk, 0};
    case Security::Wpa2Psk:
        return {privacy, 0, pairCcmp | groupCcmp | psk};
    case Security::Wpa3Sae:
        return {privacy, 0, pairCcmp | groupCcmp | sae};
    case Security::Wpa2Enterprise:
        return {privacy, 0, pairCcmp | groupCcmp | eap};
    }
    // Reached only for a value outside the enumerators; it then counts as an open network.
    return {0, 0, 0};
}

// Derives a stable address from the name, so an access point needs no address of its own in the
// tests. The hash is cut or padded to its last eight hex digits: a hash of 0xabc becomes 00000abc
// and then 02:00:00:00:0a:bc. The leading 02 marks a locally administered address.
QString hwAddress(const QString& name)
{
    const QByteArray h = QByteArray::number(qHash(name), 16).rightJustified(8, '0').right(8);
    return QStringLiteral("02:00:%1:%2:%3:%4")
        .arg(QString::fromLatin1(h.mid(0, 2)), QString::fromLatin1(h.mid(2, 2)),
             QString::fromLatin1(h.mid(4, 2)), QString::fromLatin1(h.mid(6, 2)));
}

// The bus and the daemon end with the test process, also when it crashes.
void endWithParent(QProcess& process)
{
    // The modifier runs in the child between fork and exec, and the setting survives the exec. It
    // has to be installed before the process is started.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Removes one variant layer; a value that is not wrapped comes back as it is.
QVariant unwrap(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return v;
}

// Declared ahead because the two functions call each other for nested values.
QString textOf(const QDBusArgument& arg);

// Tests for exact types from the special to the general and recurses into containers, so a map
// holding a list gives text like {a: [1, 2]}. What no branch knows falls to toString(), which is
// empty for types without a text form.
QString textOfVariant(const QVariant& value)
{
    const QVariant v = unwrap(value);
    if (v.metaType() == QMetaType::fromType<QDBusArgument>())
        return textOf(v.value<QDBusArgument>());
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    if (v.metaType() == QMetaType::fromType<QDBusSignature>())
        return v.value<QDBusSignature>().signature();
    if (v.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromUtf8(v.toByteArray());
    if (v.metaType() == QMetaType::fromType<QStringList>())
        return QLatin1Char('[') + v.toStringList().join(QLatin1String(", ")) + QLatin1Char(']');
    if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
        QStringList parts;
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + QStringLiteral(": ") + textOfVariant(it.value());
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        QStringList parts;
        for (const QVariant& item : v.toList())
            parts << textOfVariant(item);
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    return v.toString();
}

// Reading moves the argument's position forward, so each begin call needs its matching end call
// and the elements must be taken in wire order. A basic value reaches the default branch, where
// asVariant() yields a plain variant and the recursion ends.
QString textOf(const QDBusArgument& arg)
{
    QStringList parts;
    switch (arg.currentType()) {
    case QDBusArgument::ArrayType:
        arg.beginArray();
        while (!arg.atEnd())
            parts << textOfVariant(arg.asVariant());
        arg.endArray();
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    case QDBusArgument::MapType:
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            // The key has to be taken first: each asVariant() call consumes one half of the map
            // entry.
            const QString key = textOfVariant(arg.asVariant());
            parts << key + QStringLiteral(": ") + textOfVariant(arg.asVariant());
            arg.endMapEntry();
        }
        arg.endMap();
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    case QDBusArgument::StructureType:
        arg.beginStructure();
        while (!arg.atEnd())
            parts << textOfVariant(arg.asVariant());
        arg.endStructure();
        return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    default:
        return textOfVariant(arg.asVariant());
    }
}

} // namespace

QString Text(const QVariant& value)
{
    return textOfVariant(value);
}

NmMock::NmMock()
{
    // The nested map is the form of a profile's settings: group name, then key and value.
    // ProfileSettings() returns it.
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
}

NmMock::~NmMock()
{
    Stop();
}

bool NmMock::Start(QString* why)
{
    if (!dir_.isValid()) {
        if (why)
            *why = QStringLiteral("no temporary folder");
        return false;
    }
    bus_.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the process stays the one that bus_ watches and terminates. The address goes
    // to standard output, and errors are forwarded separately so that they cannot mix with it.
    bus_.setArguments({QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--config-file=") + QStringLiteral(VELMORA_BARE_BUS_CONF)});
    bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(bus_);
    bus_.start();
    QElapsedTimer t;
    t.start();
    // Waits for a whole line, not just some bytes. The loop ends with the line, with the death of
    // the bus or after ten seconds; in the last two cases the address normally stays empty and is
    // reported below.
    while (!bus_.canReadLine() && bus_.state() != QProcess::NotRunning && t.elapsed() < 10000)
        bus_.waitForReadyRead(100);
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    if (address_.isEmpty()) {
        if (why)
            *why = QStringLiteral("the private bus did not start");
        return false;
    }
    // Qt keeps connections by name for the whole process. The object's address in the name keeps
    // two mocks in one process apart.
    connectionName_ = QStringLiteral("velmora-nmmock-%1").arg(reinterpret_cast<quintptr>(this));
    if (!QDBusConnection::connectToBus(address_, connectionName_).isConnected()) {
        if (why)
            *why = QStringLiteral("cannot reach the private bus");
        return false;
    }
    return StartDaemon(why);
}

// Needs the bus and the connection that Start() sets up, and can be called again after
// StopDaemon(). The environment carries the private address, so the --system option leads the mock
// to the private bus.
bool NmMock::StartDaemon(QString* why)
{
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    daemon_.setProcessEnvironment(env);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    endWithParent(daemon_);
    daemon_.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                   QStringLiteral("-t"), QStringLiteral(VELMORA_NM_MOCK_TEMPLATE), QStringLiteral("-l"),
                   dir_.filePath("nm-mock.log")});
    QDBusConnection bus(connectionName_);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && daemon_.state() != QProcess::NotRunning) {
        // Owning the name is not enough: the mock must also answer a property read. If it does not
        // within a second, the loop goes round again until its 15 seconds are up or the process
        // has ended.
        if (bus.interface()->isServiceRegistered(Service).value() && WaitResponsive(1000))
            return true;
        QThread::msleep(20);
    }
    if (why)
        *why = QStringLiteral("the NetworkManager mock did not start: ") + Log();
    return false;
}

void NmMock::StopDaemon()
{
    // Also covers a mock that never got a connection, where there would be no bus interface to ask
    // further down.
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000))
        daemon_.kill();
    daemon_.waitForFinished(3000);
    // Until the bus has seen the name go, calls would still be sent to it.
    QDBusConnection bus(connectionName_);
    QElapsedTimer t;
    t.start();
    while (bus.interface()->isServiceRegistered(Service).value() && t.elapsed() < 5000)
        QThread::msleep(10);
}

void NmMock::Stop()
{
    // The daemon goes first, since waiting for its name to vanish needs both the connection and
    // the bus.
    StopDaemon();
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
    if (bus_.state() != QProcess::NotRunning) {
        bus_.terminate();
        if (!bus_.waitForFinished(5000))
            bus_.kill();
        bus_.waitForFinished(3000);
    }
}

void NmMock::UseAsSystemBus() const
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
}

QProcessEnvironment NmMock::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    return env;
}

QString NmMock::Log() const
{
    QFile f(dir_.filePath("nm-mock.log"));
    // Only the last 4000 bytes, to keep a failure message readable; empty when the file cannot be
    // opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
}

// Blocks until a reply, an error or the timeout. After a failure the list is empty, so callers
// read it with value(0), which then gives an invalid variant and not an access out of range.
QVariantList NmMock::call(const QString& path, const QString& iface, const QString& method,
                          const QVariantList& args, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, iface, method);
    message.setArguments(args);
    const QDBusMessage reply = QDBusConnection(connectionName_).call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Recorded as the running test's failure; QtTest ends the process on an exception.
        const QString what =
            QStringLiteral("NetworkManager mock: %1 failed: %2").arg(method, reply.errorMessage());
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
        return {};
    }
    return reply.arguments();
}

QVariantList NmMock::mock(const QString& method, const QVariantList& args)
{
    return call(MockPath, MockIface, method, args);
}

void NmMock::Reset()
{
    mock(QStringLiteral("Reset"));
    // The recorded calls go as well, because tests compare the exact number of calls that
    // MethodCalls() returns.
    mock(QStringLiteral("ClearCalls"));
}

QString NmMock::AddWiFiDevice(const QString& name, int state)
{
    return mock(QStringLiteral("AddWiFiDevice"), {name, name, state}).value(0).toString();
}

QString NmMock::AddEthernetDevice(const QString& name)
{
    return mock(QStringLiteral("AddEthernetDevice"), {name, name, 100}).value(0).toString();
}

QString NmMock::AddAccessPoint(const QString& device, const QString& name, const QString& ssid,
                               uint frequencyMhz, Security security, int strength)
{
    const Flags f = flagsOf(security);
    // The strength is cast so that it travels as a D-Bus byte; a plain int would be sent as a
    // 32-bit integer. It has to lie within 0 to 255.
    return mock(QStringLiteral("AddAccessPointWithFlags"),
                {device, name, ssid, hwAddress(name), frequencyMhz,
                 QVariant::fromValue<uchar>(uchar(strength)), f.flags, f.wpa, f.rsn})
        .value(0)
        .toString();
}

QString NmMock::AddAccessPointAfterScan(const QString& device, const QString& name, const QString& ssid,
                                        uint frequencyMhz, Security security)
{
    const Flags f = flagsOf(security);
    return mock(QStringLiteral("AddAccessPointAfterScan"),
                {device, name, ssid, hwAddress(name), frequencyMhz, QVariant::fromValue<uchar>(uchar(60)),
                 f.flags, f.wpa, f.rsn})
        .value(0)
        .toString();
}

QString NmMock::AddProfile(const QString& id, const QString& ssid, const QString& keyMgmt)
{
    // The last argument is derived from keyMgmt: true for "wpa-psk", false for an empty text.
    return mock(QStringLiteral("AddWiFiProfile"), {id, ssid, keyMgmt, !keyMgmt.isEmpty()})
        .value(0)
        .toString();
}

QString NmMock::SetConnected(const QString& profile, const QString& device, const QString& accessPoint)
{
    return mock(QStringLiteral("SetConnected"), {profile, device, accessPoint}).value(0).toString();
}

void NmMock::SetPermission(const QString& name, const QString& value)
{
    mock(QStringLiteral("SetPermission"), {name, value});
}

void NmMock::SetManagerProperty(const QString& name, const QVariant& value)
{
    // The QDBusVariant wrapper makes the value travel as a D-Bus variant; without it a bool would
    // be sent as a bare boolean.
    mock(QStringLiteral("SetProperty"),
         {ManagerPath, ManagerIface, name, QVariant::fromValue(QDBusVariant(value))});
}

void NmMock::SetDeviceState(const QString& device, int state)
{
    // Uses the standard property interface on the device itself, not the mock's control object.
    // The state is sent unsigned, inside a variant.
    call(device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {DeviceIface, QStringLiteral("State"),
          QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(state))))});
}

void NmMock::SetScan(const QString& mode, int delayMs)
{
    mock(QStringLiteral("SetScan"), {mode, delayMs});
}

void NmMock::SetActivationOutcome(const QString& accessPoint, const QString& outcome)
{
    mock(QStringLiteral("SetActivationOutcome"), {accessPoint, outcome});
}

void NmMock::SetReach(const QString& accessPoint, int state)
{
    mock(QStringLiteral("SetReach"), {accessPoint, uint(state)});
}

void NmMock::Freeze(double seconds)
{
    mock(QStringLiteral("Freeze"), {seconds});
}

void NmMock::StallOn(const QString& method, double seconds)
{
    mock(QStringLiteral("StallOn"), {method, seconds});
}

void NmMock::SetHook(const QString& event, const QStringList& argv)
{
    mock(QStringLiteral("SetHook"), {event, argv});
}

void NmMock::RemoveObject(const QString& path)
{
    mock(QStringLiteral("RemoveObject"), {path});
}

void NmMock::AddMethod(const QString& path, const QString& iface, const QString& name, const QString& in,
                       const QString& out, const QString& code)
{
    // Addressed to the object whose method is replaced, unlike the calls through mock(), which go
    // to the one control object.
    call(path, MockIface, QStringLiteral("AddMethod"), {iface, name, in, out, code});
}

QList<QVariantList> NmMock::MethodCalls(const QString& path, const QString& method)
{
    const QVariantList reply = call(path, MockIface, QStringLiteral("GetMethodCalls"), {method});
    QList<QVariantList> calls;
    // Being const matters: QDBusArgument has const overloads of beginArray() and beginStructure()
    // for reading and non-const ones for writing.
    const QDBusArgument arg = reply.value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        qulonglong when = 0;
        QVariantList args;
        arg.beginStructure();
        // Each entry is a time stamp followed by the arguments. The stamp is read only to get past
        // it to the arguments.
        arg >> when >> args;
        arg.endStructure();
        calls << args;
    }
    arg.endArray();
    return calls;
}

QString NmMock::Activate(const QString& profile, const QString& device, const QString& accessPoint)
{
    // A real client call on the manager's interface. The arguments must be object paths, as
    // strings would give the call a different signature.
    const QVariantList reply =
        call(ManagerPath, ManagerIface, QStringLiteral("ActivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(profile)), QVariant::fromValue(QDBusObjectPath(device)),
              QVariant::fromValue(QDBusObjectPath(accessPoint))});
    return reply.value(0).value<QDBusObjectPath>().path();
}

QStringList NmMock::Profiles()
{
    const QVariantList reply = call(SettingsPath, QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                    QStringLiteral("ListConnections"));
    QStringList list;
    // qdbus_cast accepts both a raw QDBusArgument and a value already converted. The order of the
    // reply is kept, and changeWifiRouter() takes the last entry as the newest profile.
    for (const QDBusObjectPath& p : qdbus_cast<QList<QDBusObjectPath>>(reply.value(0)))
        list << p.path();
    return list;
}

QMap<QString, QVariantMap> NmMock::ProfileSettings(const QString& profile)
{
    const QVariantList reply =
        call(profile, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
             QStringLiteral("GetSettings"));
    return qdbus_cast<QMap<QString, QVariantMap>>(reply.value(0));
}

QVariant NmMock::Property(const QString& path, const QString& iface, const QString& name)
{
    const QVariantList reply =
        call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {iface, name});
    // Get returns its value inside a variant, so that layer is taken off here.
    return unwrap(reply.value(0));
}

// Sends its own messages and does not use call(), which would fail the test at the first missing
// answer.
bool NmMock::WaitResponsive(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            Service, ManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << ManagerIface << QStringLiteral("Version");
        // Each try waits for the time left, but at least 50 ms and at most one second. With ms =
        // 200 and 180 ms gone, the last try still gets 50 ms, so the total can run slightly over.
        const int left = int(std::max<qint64>(50, ms - t.elapsed()));
        const QDBusMessage reply =
            QDBusConnection(connectionName_).call(message, QDBus::Block, std::min(left, 1000));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace NmMockTest
