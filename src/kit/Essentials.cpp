/*
 * Reports network access, address changes, screen size and version, and opens links. One
 * Connectivity object, made on first use, holds a source for the access level and another for
 * address changes; both can be swapped while listeners stay connected to that object. A Changed
 * from the access source is only a hint: the level is read again and passed on only if it differs.
 * Address notices are forwarded one for one, without comparison.
 */
#include "Essentials.h"
#include "DebugLog.h"
#include "Timing.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Velmora::Kit {
namespace {

NetworkAccess fromReachability(QNetworkInformation::Reachability r)
{
    switch (r) {
    case QNetworkInformation::Reachability::Online:
        return NetworkAccess::Internet;
    case QNetworkInformation::Reachability::Site:
        return NetworkAccess::ConstrainedInternet;
    case QNetworkInformation::Reachability::Local:
        return NetworkAccess::Local;
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkAccess::None;
    // Reachability::Unknown lands here, as would any value not listed above.
    default:
        return NetworkAccess::Unknown;
    }
}

class NetworkInformationSource : public ConnectivitySource {
public:
    explicit NetworkInformationSource(QNetworkInformation* info) : info_(info)
    {
        // The signal's argument is dropped because Changed carries none; the listener asks
        // Access() again.
        connect(info_, &QNetworkInformation::reachabilityChanged, this, &ConnectivitySource::Changed);
    }
    NetworkAccess Access() const override { return fromReachability(info_->reachability()); }

private:
    // Not owned: this is Qt's own singleton.
    QNetworkInformation* info_;
};

// Without a network-state backend: Internet while the kernel has a default route.
class RouteSource : public ConnectivitySource {
public:
    RouteSource()
    {
        // Read before the timer starts, so the first tick has a real level to compare with.
        last_ = read();
        timer_.setInterval(Timing::Scaled(std::chrono::seconds(5)));
        connect(&timer_, &QTimer::timeout, this, [this] {
            const auto now = read();
            if (now != last_) {
                last_ = now;
                emit Changed();
            }
        });
        timer_.start();
    }
    // Reads the table afresh, so an answer may be newer than last_ and run ahead of the next
    // Changed by up to one interval.
    NetworkAccess Access() const override { return read(); }

    static bool hasDefaultRoute()
    {
        QFile f(QStringLiteral("/proc/net/route"));
        // An unreadable table counts as no default route, so read() gives None.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        f.readLine(); // header
        while (!f.atEnd()) {
            // simplified() folds tabs and padding into single spaces. A line "eth0 00000000
            // 0102A8C0 0003" has destination 00000000 and flags 3; 3 & 1 is 1, so it counts as a
            // default route that is up.
            const auto cols = f.readLine().simplified().split(' ');
            // Iface Destination Gateway Flags ...; RTF_UP is 0x1.
            if (cols.size() > 3 && cols[1] == "00000000" && (cols[3].toUInt(nullptr, 16) & 0x1))
                return true;
        }
        return false;
    }

private:
    static NetworkAccess read() { return hasDefaultRoute() ? NetworkAccess::Internet : NetworkAccess::None; }
    QTimer timer_;
    NetworkAccess last_;
};

// Empty means links go to the desktop.
std::function<bool(const QUrl&)> launchHandler;
// Made by whichever of Instance() and SetSource() comes first; its QObject parent is the
// application object.
Connectivity* connectivity = nullptr;

} // namespace

NetlinkAddressSource::NetlinkAddressSource()
{
    // Non-blocking because drain() reads until nothing is left; otherwise its last recvfrom would
    // hang the event loop.
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd_ < 0) {
        DebugLog(QStringLiteral("NetlinkAddressSource/socket=%1").arg(errno));
        return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Membership of both groups takes effect with bind. nl_pid stays 0, which lets the kernel
    // assign the socket's address.
    local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        DebugLog(QStringLiteral("NetlinkAddressSource/bind=%1").arg(errno));
        ::close(fd_);
        // Makes Valid() false and keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

NetlinkAddressSource::~NetlinkAddressSource()
{
    // Goes before the close, so the event loop never watches a closed descriptor or one whose
    // number has been reused.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

// Empties the queue first and emits afterwards: two addresses added and one removed in a burst
// give three Changed signals.
void NetlinkAddressSource::drain()
{
    int changes = 0;
    // Aligned because the bytes are read in place as nlmsghdr records.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Notices were lost while the queue was full: something changed all the same.
            if (errno == ENOBUFS) {
                // How many were lost is unknown, so one overflow counts as one change. Reading
                // goes on, since messages may still be queued.
                ++changes;
                continue;
            }
            break; // drained
        }
        // Only the kernel's own notices count, not another process's message.
        if (n == 0 || fromLength != sizeof from || from.nl_pid != 0)
            continue;
        // One datagram may hold several messages; NLMSG_NEXT lowers this count by each aligned
        // length until NLMSG_OK fails.
        int remaining = static_cast<int>(n);
        for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(h, remaining);
             h = NLMSG_NEXT(h, remaining))
            if (h->nlmsg_type == RTM_NEWADDR || h->nlmsg_type == RTM_DELADDR)
                ++changes;
    }
    for (int i = 0; i < changes; ++i)
        emit Changed();
}

Connectivity::Connectivity(std::unique_ptr<ConnectivitySource> source) : QObject(QCoreApplication::instance())
{
    installAddresses(std::make_unique<NetlinkAddressSource>());
    // NetworkManager's view when it runs; GLib's monitor misses route changes in containers,
    // so without NetworkManager the kernel's routes decide.
    if (!source && QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"))) {
        if (auto* info = QNetworkInformation::instance();
            info && info->reachability() != QNetworkInformation::Reachability::Unknown)
            source = std::make_unique<NetworkInformationSource>(info);
    }
    // Also reached when the backend loads but its state is Unknown. The choice is made once, here,
    // and is not revisited if the backend learns more later.
    if (!source)
        source = std::make_unique<RouteSource>();
    install(std::move(source));
}

Connectivity* Connectivity::Instance()
{
    if (!connectivity)
        connectivity = new Connectivity(nullptr);
    return connectivity;
}

NetworkAccess Connectivity::NetworkAccess()
{
    return Instance()->source_->Access();
}

void Connectivity::SetSource(std::unique_ptr<ConnectivitySource> source)
{
    // A source set before the first question replaces the default before it is made: loading
    // the network-state backend (its plugin, GLib, D-Bus) would be wasted.
    if (!connectivity)
        connectivity = new Connectivity(std::move(source));
    else
        connectivity->install(std::move(source));
}

QString Connectivity::SourceName()
{
    // Instance() builds the default source if none was set, so even asking for the name can load
    // the backend.
    auto* s = Instance()->source_.get();
    if (dynamic_cast<NetworkInformationSource*>(s))
        return QStringLiteral("networkinformation");
    if (dynamic_cast<RouteSource*>(s))
        return QStringLiteral("routes");
    return QStringLiteral("custom");
}

void Connectivity::SetAddressSource(std::unique_ptr<AddressChangeSource> source)
{
    Instance()->installAddresses(std::move(source));
}

void Connectivity::installAddresses(std::unique_ptr<AddressChangeSource> source)
{
    addresses_ = std::move(source);
    connect(addresses_.get(), &AddressChangeSource::Changed, this, &Connectivity::NetworkAddressChanged);
}

// Needs a non-null source, because Access() is called on it at once. Only the constructor turns
// null into a default.
void Connectivity::install(std::unique_ptr<ConnectivitySource> source)
{
    // Destroys the previous source, which also ends its connection to this object.
    source_ = std::move(source);
    // The new level becomes the baseline without a signal: swapping an Internet source for a None
    // source emits nothing by itself.
    last_ = source_->Access();
    connect(source_.get(), &ConnectivitySource::Changed, this, [this] {
        const auto now = source_->Access();
        if (now == last_)
            return;
        // Stored before the signal, so a slot that triggers another Changed is compared with the
        // new level.
        last_ = now;
        emit ConnectivityChanged(now);
    });
}

QCoro::Task<bool> Launcher::OpenAsync(QUrl url)
{
    // Nothing is awaited on either path, so the handler has already run when the call returns its
    // task.
    if (launchHandler)
        co_return launchHandler(url);
    co_return QDesktopServices::openUrl(url);
}

void Launcher::SetHandler(std::function<bool(const QUrl&)> handler)
{
    // An empty function restores the desktop's handler.
    launchHandler = std::move(handler);
}

QString AppInfo::VersionString()
{
    return QStringLiteral(VELMORA_VERSION);
}

DisplayInfo DeviceDisplay::MainDisplayInfo()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the result is 0 by 0 with density 1.
    if (!screen)
        return {};
    const double dpr = screen->devicePixelRatio();
    // QScreen gives logical pixels, so they are scaled up: 1280 by 720 at a ratio of 1.5 becomes
    // 1920 by 1080.
    return {screen->size().width() * dpr, screen->size().height() * dpr, dpr};
}

} // namespace Velmora::Kit
