/*
 * Finds a sensor on the local IPv4 networks by UDP broadcast and sends it framed commands over
 * TCP. Discovery opens the sockets, starts a receive thread that records each MAC with its sender
 * address in a locked map, broadcasts requests and polls that map from the coroutine. A command
 * opens its own connection, sends one frame, gathers the reply in a member buffer and hands it to
 * the reply parser. Provisioning builds its frames first and sends them one after another with
 * retries. UdpInit must precede UdpStart_receive, and UdpEnd joins the thread before it closes the
 * descriptors.
 */
#include "QUELM.h"

#include "kit/Config.h"
#include "kit/DebugLog.h"
#include "kit/Timing.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora::CS {
namespace {

constexpr std::chrono::milliseconds FirstRequestAfter{2000}; // discovery: the receiver settles
constexpr std::chrono::milliseconds PollEvery{1000};         // discovery: looks at the replies
constexpr std::chrono::milliseconds RetryAfter{3000};        // provisioning: after a failed frame

// Wakes a waiting exchange on any change of its socket. Queued, so that the coroutine never
// resumes (and maybe destroys the socket) inside the socket's own signal emission.
class SocketWaker : public QObject {
    Q_OBJECT
public:
    explicit SocketWaker(QTcpSocket* socket)
    {
        connect(socket, &QIODevice::readyRead, this, &SocketWaker::wake, Qt::QueuedConnection);
        connect(socket, &QIODevice::bytesWritten, this, &SocketWaker::wake, Qt::QueuedConnection);
        connect(socket, &QAbstractSocket::connected, this, &SocketWaker::wake, Qt::QueuedConnection);
        connect(socket, &QAbstractSocket::disconnected, this, &SocketWaker::wake, Qt::QueuedConnection);
        connect(socket, &QAbstractSocket::errorOccurred, this, &SocketWaker::wake, Qt::QueuedConnection);
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // Connected to the signal and not to wake(), so a timeout resumes the waiter with
        // happened_ still false. That is how Wait tells the two apart.
        connect(&timer_, &QTimer::timeout, this, &SocketWaker::woke);
    }
    // False once the deadline has really passed with nothing happening on the socket (a timer
    // that fires before its time is armed again for the rest).
    QCoro::Task<bool> Wait(const QDeadlineTimer& deadline)
    {
        for (auto left = Kit::Timing::RemainingMs(deadline); left.count() > 0;
             left = Kit::Timing::RemainingMs(deadline)) {
            happened_ = false;
            timer_.start(left);
            co_await qCoro(this, &SocketWaker::woke);
            timer_.stop();
            if (happened_)
                co_return true;
        }
        co_return false;
    }
signals:
    void woke();

private:
    void wake()
    {
        // Set before the signal, because the waiting coroutine may resume during the emit and
        // reads the flag at once.
        happened_ = true;
        emit woke();
    }
    QTimer timer_;
    bool happened_ = false;
};

} // namespace

// ---- ConcurrentMacMap ----

bool ConcurrentMacMap::TryAdd(const QString& mac, const QHostAddress& address)
{
    QMutexLocker lock(&mutex);
    if (map.contains(mac))
        return false;
    map.insert(mac, address);
    return true;
}

// Returns a copy, which stays valid when the receive thread changes the map afterwards.
std::optional<QHostAddress> ConcurrentMacMap::TryGetValue(const QString& mac) const
{
    QMutexLocker lock(&mutex);
    const auto it = map.constFind(mac);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

QStringList ConcurrentMacMap::Keys() const
{
    QMutexLocker lock(&mutex);
    return map.keys();
}

int ConcurrentMacMap::Count() const
{
    QMutexLocker lock(&mutex);
    return static_cast<int>(map.size());
}

void ConcurrentMacMap::Clear()
{
    QMutexLocker lock(&mutex);
    map.clear();
}

// ---- configuration ----

QString QUELM::INTERNET_TIME_URL()
{
    return Kit::Config::Require(QStringLiteral("INTERNET_TIME_URL"));
}
QString QUELM::IOT_ENDPOINT()
{
    return Kit::Config::Require(QStringLiteral("IOT_ENDPOINT"));
}
QString QUELM::TLS_STRING_ATS()
{
    return Kit::Config::Require(QStringLiteral("TLS_STRING_ATS"));
}

QUELM::QUELM() = default;

// The receive thread uses this object, and destroying a joinable std::thread terminates the
// program, so UdpEnd has to join it here.
QUELM::~QUELM()
{
    UdpEnd();
    closeTcp();
}

// Gathers each interface with its IPv4 address and mask pairs, even when it has none, and leaves
// the choice of networks to BroadcastNetworksFrom. If the route table cannot be opened, that
// method gets an empty text.
QList<QUELM::BroadcastNetwork> QUELM::GetBroadcastNetworks()
{
    QList<InterfaceInfo> interfaces;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        InterfaceInfo info{ni.name(), {}};
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4.append({e.ip(), e.netmask()});
        }
        interfaces.append(info);
    }
    QFile routes(QStringLiteral("/proc/net/route"));
    QString table;
    if (routes.open(QIODevice::ReadOnly))
        table = QString::fromLatin1(routes.readAll());
    return BroadcastNetworksFrom(interfaces, table);
}

QList<QHostAddress> QUELM::GetBroadCastIPs()
{
    QList<QHostAddress> list;
    for (const auto& n : GetBroadcastNetworks())
        list.append(n.broadcast);
    return list;
}

// Gives a null address when there is no network to broadcast to; UdpSend tests for that.
QHostAddress QUELM::GetBroadCastIP()
{
    const auto list = GetBroadCastIPs();
    return list.isEmpty() ? QHostAddress() : list.first();
}

namespace {

// Returns a descriptor that the caller must close, or -1 with nothing left open.
int boundUdpSocket(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Without this option the kernel refuses to send to a broadcast address.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Opens only the descriptors that are still -1, so a repeated call keeps those already open. After
// a partial failure the opened ones stay until UdpEnd.
bool QUELM::UdpInit()
{
    macIPDict.Clear();
    stopReceive = false;
    // The subnets a reply may come from are fixed before anything is received.
    if (!rcvThread.joinable()) {
        QMutexLocker lock(&networksMutex);
        receiveNetworks = GetBroadcastNetworks();
    }
    bool ok = true;
    if (udpForSend < 0)
        udpForSend = boundUdpSocket(PORT_UDP_SEND);
    ok = ok && udpForSend >= 0;
    if (udpForReceive < 0)
        udpForReceive = boundUdpSocket(PORT_UDP_RECEIVE);
    ok = ok && udpForReceive >= 0;
    // An event descriptor lets UdpStop_receive interrupt the poll that the receive thread waits
    // in.
    if (wakeReceive < 0)
        wakeReceive = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ok = ok && wakeReceive >= 0;
    // Says that the descriptors are ready and a thread may be started, not that one is running.
    rcvThreadCreated = ok;
    Kit::DebugLog(QStringLiteral("UdpInit/result=%1").arg(ok ? "true" : "false"));
    return ok;
}

void QUELM::UdpStart_receive()
{
    // A thread that has finished but was not joined is still joinable, so receiving can start
    // again only after UdpEnd and a new UdpInit. Assigning over a joinable std::thread would
    // terminate the program.
    if (!rcvThreadCreated || rcvThread.joinable())
        return;
    try {
        rcvThread = std::thread([this] { UdpReceive(); });
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("UdpStart_receive/error=%1").arg(QString::fromUtf8(e.what())));
    }
}

// Runs on its own thread until it is told to stop or the poll or socket reports an error. A
// datagram is recorded only if it parses as a discovery reply and its sender lies in one of
// receiveNetworks.
void QUELM::UdpReceive()
{
    const int timeoutMs =
        static_cast<int>(Kit::Timing::Scaled(std::chrono::milliseconds(TIME_OUT_MSEC)).count());
    QByteArray buffer(2048, Qt::Uninitialized);
    while (!stopReceive.load()) {
        pollfd fds[2] = {{udpForReceive, POLLIN, 0}, {wakeReceive, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN) || stopReceive.load())
            break;
        if (ready == 0)
            continue; // a quiet spell is no reason to stop listening
        if (fds[0].revents & (POLLERR | POLLNVAL))
            break;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // Poll can report a datagram that the kernel then drops, and a blocking read would hang
        // there, deaf to the stop signal. A datagram longer than the 2048-byte buffer is cut to
        // that size.
        const ssize_t n = ::recvfrom(udpForReceive, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
            continue;
        // QHostAddress takes the IPv4 number in host byte order, while the socket address holds
        // network order.
        const QHostAddress sender(ntohl(from.sin_addr.s_addr));
        const auto mac = ParseDiscoveryReply(QByteArray(buffer.constData(), n));
        if (!mac)
            continue;
        bool inNetwork = false;
        {
            QMutexLocker lock(&networksMutex);
            for (const auto& network : receiveNetworks)
                inNetwork = inNetwork || network.Contains(sender);
        }
        if (!inNetwork) {
            Kit::DebugLog(QStringLiteral("UdpReceive/ignored=%1").arg(sender.toString()));
            continue;
        }
        if (macIPDict.TryAdd(*mac, sender))
            Kit::DebugLog(QStringLiteral("UdpReceive/mac=%1 address=%2").arg(*mac, sender.toString()));
    }
}

// The networks are enumerated anew on each call, and a failure on one is logged without holding up
// the others. Nothing is awaited inside.
QCoro::Task<> QUELM::UdpSendMultiAsync(QByteArray sendBytes)
{
    const QList<BroadcastNetwork> networks = GetBroadcastNetworks();
    {
        // A subnet that came up after UdpInit is broadcast to as well, so its answers count too.
        QMutexLocker lock(&networksMutex);
        // Must come before the sending loop: a reply could otherwise arrive while its subnet is
        // still unknown and be ignored. An entry with the same broadcast address and mask is not
        // added twice.
        for (const auto& network : networks)
            if (!receiveNetworks.contains(network))
                receiveNetworks.append(network);
    }
    for (const auto& network : networks) {
        const QHostAddress& address = network.broadcast;
        // The system picks the source port. Answers are not read from this socket but by the
        // receive thread, on PORT_UDP_RECEIVE.
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::AnyIPv4, 0)) {
            Kit::DebugLog(QStringLiteral("UdpSendMultiAsync/bind=%1").arg(socket.errorString()));
            continue;
        }
        if (socket.writeDatagram(sendBytes, address, PORT_UDP_SEND) != sendBytes.size())
            Kit::DebugLog(QStringLiteral("UdpSendMultiAsync/address=%1 error=%2")
                              .arg(address.toString(), socket.errorString()));
        socket.close();
    }
    co_return;
}

// Sends to the first broadcast network only, from the socket bound in UdpInit. Without that socket
// or a network it does nothing.
void QUELM::UdpSend(const QByteArray& sendBytes)
{
    if (udpForSend < 0)
        return;
    const QHostAddress target = GetBroadCastIP();
    if (target.isNull())
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PORT_UDP_SEND);
    to.sin_addr.s_addr = htonl(target.toIPv4Address());
    if (::sendto(udpForSend, sendBytes.constData(), sendBytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) < 0)
        Kit::DebugLog(QStringLiteral("UdpSend/error=%1").arg(errno));
}

// Only signals and does not wait; UdpEnd does the join. Without the write, the thread would notice
// the flag only at its next datagram or poll timeout. The event counter is not read back, so the
// descriptor stays readable until it is closed.
void QUELM::UdpStop_receive()
{
    stopReceive = true;
    if (wakeReceive >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeReceive, &one, sizeof one);
    }
}

void QUELM::UdpEnd()
{
    UdpStop_receive();
    // Joined before the descriptors are closed: a closed number can be reused at once, and the
    // thread would then poll or read something unrelated.
    if (rcvThread.joinable())
        rcvThread.join();
    rcvThreadCreated = false;
    for (int* fd : {&udpForReceive, &udpForSend, &wakeReceive}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// The MAC must be spelled exactly as ParseDiscoveryReply spells it, since it is looked up as a map
// key. On success the address goes to foundSensorIpAddress; on failure that field keeps its old
// value. macIPDict stays filled until the next UdpInit.
QCoro::Task<bool> QUELM::ConfirmConnection(QString targetMacAddress)
{
    UdpInit();
    const QByteArray request = GetMacAddressCmd();
    // Listening starts before the first request, so an early answer is not missed.
    UdpStart_receive();
    co_await Kit::Timing::Delay(FirstRequestAfter);
    bool found = false;
    // By the nominal constants an unsuccessful search takes 2000 + 8 × 3 × 1000 = 26000 ms. A
    // match ends both loops at the next look.
    for (int pass = 0; pass < MAX_DETECT_SENSOR_RETRY_COUNT && !found; ++pass) {
        co_await UdpSendMultiAsync(request);
        for (int poll = 0; poll < 3; ++poll) {
            co_await Kit::Timing::Delay(PollEvery);
            const auto address = macIPDict.TryGetValue(targetMacAddress);
            if (address) {
                foundSensorIpAddress = *address;
                found = true;
                break;
            }
        }
    }
    UdpStop_receive();
    UdpEnd();
    Kit::DebugLog(QStringLiteral("ConfirmConnection/found=%1").arg(found ? "true" : "false"));
    co_return found;
}

// ---- command exchange ----

void QUELM::closeTcp()
{
    if (tcpForSend) {
        // Abort closes at once and discards whatever is still unsent.
        tcpForSend->abort();
        tcpForSend.reset();
    }
}

void QUELM::EndTcp()
{
    closeTcp();
}

// The arguments are taken by value because the coroutine suspends and references could dangle by
// then. On failure the socket stays in tcpForSend, and both callers close it.
QCoro::Task<bool> QUELM::connectAndSend(QHostAddress address, QByteArray frame)
{
    closeTcp();
    tcpForSend = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = tcpForSend.get();
    SocketWaker waker(socket);
    // One deadline covers the whole connect and is not restarted by a wake; writing gets a fresh
    // one below.
    const QDeadlineTimer connectDeadline = Kit::Timing::Deadline(std::chrono::milliseconds(TIME_OUT_MSEC));
    socket->connectToHost(address, PORT_TCP_SEND);
    while (socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            Kit::DebugLog(QStringLiteral("CommTcp/connect=%1").arg(socket->errorString()));
            co_return false;
        }
        const bool woke = co_await waker.Wait(connectDeadline);
        if (!woke) {
            Kit::DebugLog(QStringLiteral("CommTcp/connect=timeout"));
            co_return false;
        }
    }
    if (!socket->isOpen() || !socket->isWritable()) {
        Kit::DebugLog(QStringLiteral("CommTcp/error=getStream error!"));
        co_return false;
    }
    const QDeadlineTimer writeDeadline = Kit::Timing::Deadline(std::chrono::milliseconds(TIME_OUT_MSEC));
    if (socket->write(frame) != frame.size()) {
        Kit::DebugLog(QStringLiteral("CommTcp/write=%1").arg(socket->errorString()));
        co_return false;
    }
    // write() only fills Qt's buffer, so success waits until the buffer is empty. That means the
    // system has taken the bytes, not that the sensor has read them.
    while (socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            Kit::DebugLog(QStringLiteral("CommTcp/write=%1").arg(socket->errorString()));
            co_return false;
        }
        const bool woke = co_await waker.Wait(writeDeadline);
        if (!woke) {
            Kit::DebugLog(QStringLiteral("CommTcp/write=timeout"));
            co_return false;
        }
    }
    co_return true;
}

// An empty optional means failure. A value is what was received, and it may be incomplete or empty
// when the sensor closed the connection first.
QCoro::Task<std::optional<QByteArray>> QUELM::readReply()
{
    QTcpSocket* socket = tcpForSend.get();
    SocketWaker waker(socket);
    const QDeadlineTimer deadline = Kit::Timing::Deadline(std::chrono::milliseconds(TIME_OUT_MSEC));
    ms.clear();
    for (;;) {
        const qsizetype end = ReplyEnd(ms);
        // Bytes beyond the end of the reply are dropped.
        if (end > 0)
            co_return ms.left(end);
        // Checked after ReplyEnd, so a complete reply of exactly 3 + 65535 + 1 + 1 = 65540 bytes
        // is still accepted. Reading in steps of 256 keeps the buffer to at most 65796 bytes.
        if (ms.size() > MAX_REPLY_BYTES) {
            Kit::DebugLog(QStringLiteral("CommTcp/read=reply too long"));
            co_return std::nullopt;
        }
        // Waiting data is looked at before the connection state, so bytes that arrived just before
        // a close are still read.
        while (socket->bytesAvailable() == 0) {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                // UnknownSocketError is the value a socket holds when no error has occurred, so it
                // counts as an ordinary close here.
                if (socket->error() != QAbstractSocket::RemoteHostClosedError &&
                    socket->error() != QAbstractSocket::UnknownSocketError) {
                    Kit::DebugLog(QStringLiteral("CommTcp/read=%1").arg(socket->errorString()));
                    co_return std::nullopt;
                }
                co_return ms; // the sensor closed the connection
            }
            const bool woke = co_await waker.Wait(deadline);
            if (!woke) {
                Kit::DebugLog(QStringLiteral("CommTcp/read=timeout"));
                co_return std::nullopt;
            }
        }
        ms.append(socket->read(256));
    }
}

// One call is one connection, one frame and one reply. Calls on the same object must not overlap:
// they share tcpForSend and ms, and a second call would destroy the socket the first is waiting
// on.
QCoro::Task<bool> QUELM::CommTcp(QHostAddress sensorIpAddress, QByteArray sendDataBytes)
{
    const bool sent = co_await connectAndSend(sensorIpAddress, sendDataBytes);
    if (!sent) {
        closeTcp();
        co_return false;
    }
    const std::optional<QByteArray> reply = co_await readReply();
    closeTcp();
    if (!reply)
        co_return false;
    const QByteArray bytes = *reply;
    ms.clear();
    // A reply that TCPResponse throws on counts as a failed exchange, so the provisioning loop
    // sends the frame again.
    try {
        TCPResponse(bytes);
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("CommTcp/reply=%1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    co_return true;
}

// Waits for no reply; true means only that the whole frame was passed to the system.
QCoro::Task<bool> QUELM::CommTcpSetSsid(QHostAddress sensorIpAddress, QByteArray sendDataBytes)
{
    const bool sent = co_await connectAndSend(sensorIpAddress, sendDataBytes);
    // Qt's write buffer is already empty at this point, so the disconnect has nothing left to
    // flush before closeTcp aborts.
    if (sent && tcpForSend)
        tcpForSend->disconnectFromHost();
    closeTcp();
    co_return sent;
}

QCoro::Task<bool> QUELM::InitializeTovrin2wSensor(QString macAddress, QHostAddress sensorIpAddress,
                                                  CertificateData certResponse)
{
    // A separate object gives the sequence its own socket and reply buffer.
    QUELM comm;
    // Keeps a missing member apart from an empty one: std::nullopt becomes a null QString, while a
    // present but null text becomes an empty, non-null one.
    auto text = [](const std::optional<QString>& t) {
        return t ? (t->isNull() ? QStringLiteral("") : *t) : QString();
    };
    // Built before anything is sent: a bad certificate text fails the sequence here.
    const QList<QByteArray> frames = {
        TimeUrlSetCmd(INTERNET_TIME_URL(), 10),
        CreateSetCertCmd(TLS_STRING_ATS(), 1),
        CreateSetCertCmd(text(certResponse.certificatePem), 2),
        CreateSetCertCmd(text(certResponse.privateKey), 3),
        SubTopicCmd(text(certResponse.sensorId), 1),
        PubTopicCmd(text(certResponse.sensorId), 1),
        IotCmd(IOT_ENDPOINT(), macAddress, 1),
        StartMeasurement(5),
    };
    // A frame goes out only after the one before it was delivered. When a frame fails all five
    // attempts the sequence stops, and the frames already delivered are not undone.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        bool delivered = false;
        for (int attempt = 1; attempt <= MAX_TCP_RETRY_COUNT; ++attempt) {
            delivered = co_await comm.CommTcp(sensorIpAddress, frames[i]);
            Kit::DebugLog(QStringLiteral("InitializeTovrin2wSensor/frame=%1 attempt=%2 result=%3")
                              .arg(i + 1)
                              .arg(attempt)
                              .arg(delivered ? "true" : "false"));
            if (delivered)
                break;
            // Runs after the fifth failure too, so a frame that is given up costs 5 × 3000 = 15000
            // ms in pauses by the nominal constant.
            co_await Kit::Timing::Delay(RetryAfter);
        }
        if (!delivered)
            co_return false;
    }
    co_return true;
}

} // namespace Velmora::CS

#include "QUELM.moc"
