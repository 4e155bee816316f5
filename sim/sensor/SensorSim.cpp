/*
 * Plays a sensor on the network: it answers discovery datagrams on UDP and framed commands on TCP,
 * and can spoil its replies on purpose. Bytes of a connection gather until a frame is complete;
 * the frame is then checked, recorded, applied to the sensor's state, answered, and may set off
 * the report to the cloud. That state belongs to the sensor and not to a connection, so the
 * commands that build it up may arrive over several connections. Start() has to succeed before the
 * event loop runs, since signals and timers drive the rest.
 */
#include "SensorSim.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

namespace SensorSim {
namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

constexpr quint8 Header = 0xAA;
constexpr quint8 CodeDiscovery = 0x1E;
constexpr quint8 CodeSubscribe = 0x32;
constexpr quint8 CodeStart = 0x46;
constexpr quint8 CodeScan = 0xC0;
constexpr quint8 CodeClient = 0xC1;
constexpr quint8 CodeVersion = 0xC4;

// Commands that carry code, argument, a 16-bit data length and data.
bool hasData(quint8 code)
{
    // A code missing here is not refused: handleFrame records the bytes after it without a length
    // check. The subscribe and client codes must stay listed, because their effects are applied in
    // the branch this answer selects.
    switch (code) {
    case 0x1A:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0xC1:
    case 0xC7:
        return true;
    default:
        return false;
    }
}

} // namespace

Sensor::Sensor(Options options, QObject* parent) : QObject(parent), o(std::move(options))
{
    // The control endpoints are local; a proxy from the environment must not get in between.
    http.setProxy(QNetworkProxy::NoProxy);
}

// CRC with polynomial 0x85, highest bit first, starting from 0, so empty input gives 0. For the
// single byte 1E the eight steps give 3C, 78, F0, 65, CA, 11, 22 and 44; where the top bit is set
// before the shift, as in F0, the polynomial is mixed in.
quint8 Sensor::Crc8(const QByteArray& bytes)
{
    quint8 crc = 0;
    for (const char ch : bytes) {
        crc ^= static_cast<quint8>(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80) ? static_cast<quint8>((crc << 1) ^ 0x85) : static_cast<quint8>(crc << 1);
    }
    return crc;
}

// The 16-bit length, high byte first, and the CRC cover the payload alone, so a frame is 4 bytes
// longer than its payload: 1E becomes AA 00 01 1E 44. A payload must not exceed 65535 bytes, the
// most the length can tell.
QByteArray Sensor::Frame(const QByteArray& payload)
{
    QByteArray f;
    f.append(static_cast<char>(Header));
    f.append(static_cast<char>(payload.size() >> 8));
    f.append(static_cast<char>(payload.size() & 0xFF));
    f.append(payload);
    f.append(static_cast<char>(Crc8(payload)));
    return f;
}

bool Sensor::Start()
{
    if (!o.recordPath.isEmpty()) {
        recordFile.setFileName(o.recordPath);
        if (!recordFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
            err() << "sensorsim: cannot write " << o.recordPath << Qt::endl;
            return false;
        }
    }
    discovery = new QUdpSocket(this);
    // Several simulated sensors in one namespace all hear the same broadcast.
    if (!discovery->bind(QHostAddress::AnyIPv4, o.udpPort,
                         QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        err() << "sensorsim: UDP " << o.udpPort << ": " << discovery->errorString() << Qt::endl;
        return false;
    }
    connect(discovery, &QUdpSocket::readyRead, this, &Sensor::onDatagrams);
    // One socket per reply address, on a port the system picks. onDatagrams sends through each of
    // them, so one request is answered as often as there are addresses.
    for (const QHostAddress& from : o.replyFrom) {
        auto* s = new QUdpSocket(this);
        if (!s->bind(from, 0)) {
            err() << "sensorsim: reply address " << from.toString() << ": " << s->errorString() << Qt::endl;
            return false;
        }
        replySockets.append(s);
    }
    if (o.tcp) {
        server = new QTcpServer(this);
        if (!server->listen(o.listen, o.tcpPort)) {
            err() << "sensorsim: TCP " << o.tcpPort << ": " << server->errorString() << Qt::endl;
            return false;
        }
        connect(server, &QTcpServer::newConnection, this, &Sensor::onConnection);
    }
    return true;
}

void Sensor::onDatagrams()
{
    while (discovery->hasPendingDatagrams()) {
        QHostAddress sender;
        QByteArray d(static_cast<int>(qMax<qint64>(discovery->pendingDatagramSize(), 0)), Qt::Uninitialized);
        d.resize(discovery->readDatagram(d.data(), d.size(), &sender));
        // A request is the code-only frame AA 00 01 1E crc.
        if (d.size() != 5 || static_cast<quint8>(d[0]) != Header ||
            static_cast<quint8>(d[3]) != CodeDiscovery || static_cast<quint8>(d[4]) != Crc8(d.mid(3, 1)))
            continue;
        // Counts valid requests and not the datagrams sent: with a limit of 2 and three reply
        // addresses, six replies go out in all. A limit of 0 answers none, a negative one answers
        // all.
        if (o.answerLimit >= 0 && answered >= o.answerLimit)
            continue;
        ++answered;
        QByteArray payload;
        payload.append(static_cast<char>(CodeDiscovery));
        payload.append('\0');
        payload.append(o.mac);
        payload.append(static_cast<char>(0x01)); // access point up
        const QByteArray reply = o.discoveryLf ? Frame(payload) + '\n' : Frame(payload);
        const QHostAddress to(sender.toIPv4Address());
        auto send = [this, reply, to] {
            if (replySockets.isEmpty()) {
                discovery->writeDatagram(reply, to, o.replyPort);
                return;
            }
            for (QUdpSocket* s : replySockets)
                s->writeDatagram(reply, to, o.replyPort);
        };
        if (o.discoveryDelayMs > 0)
            QTimer::singleShot(o.discoveryDelayMs, this, send);
        else
            send();
    }
}

void Sensor::onConnection()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        const int number = ++connections;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (number <= o.refuseFirst) {
            record(QJsonObject{{"connection", number}, {"refused", true}});
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setProperty("connection", number);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        // A connection that never completes a frame is dropped.
        QTimer::singleShot(30000, socket, [socket] { socket->abort(); });
    }
}

void Sensor::onData(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int connection = socket->property("connection").toInt();
    while (buffer.size() >= 3) {
        if (static_cast<quint8>(buffer[0]) != Header) {
            record(QJsonObject{{"connection", connection},
                               {"accepted", false},
                               {"reason", "header"},
                               {"frame", QString::fromLatin1(buffer.toHex())}});
            socket->abort();
            return;
        }
        // n counts the payload; header, two length bytes and CRC add 4. For AA 00 01 1E 44, n is 1
        // and 5 bytes are needed; if just 4 have come, they wait in the property for the next
        // call. The casts matter because char may be signed.
        const int n = (static_cast<quint8>(buffer[1]) << 8) | static_cast<quint8>(buffer[2]);
        if (buffer.size() < n + 4)
            break;
        const QByteArray frame = buffer.left(n + 4);
        buffer.remove(0, n + 4);
        handleFrame(socket, frame, connection);
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
    socket->setProperty("buffer", buffer);
}

void Sensor::handleFrame(QTcpSocket* socket, const QByteArray& frame, int connection)
{
    const QByteArray payload = frame.mid(3, frame.size() - 4);
    // The empty payload is tested first: its CRC is 0, so AA 00 00 00 would otherwise pass, and
    // the code byte read below would not exist.
    const bool crcOk = !payload.isEmpty() && static_cast<quint8>(frame.back()) == Crc8(payload);
    QJsonObject entry{{"connection", connection}, {"frame", QString::fromLatin1(frame.toHex())}};
    if (!crcOk) {
        entry.insert("accepted", false);
        entry.insert("reason", payload.isEmpty() ? "empty" : "crc");
        record(entry);
        socket->abort();
        return;
    }
    const auto code = static_cast<quint8>(payload[0]);
    entry.insert("accepted", true);
    entry.insert("seq", ++frames);
    entry.insert("code", code);
    if (hasData(code)) {
        // The data starts after code, argument and two length bytes, so 32 00 00 02 41 42 is
        // right: 6 bytes less 4 is 2. The size test comes first because bytes 2 and 3 may be
        // absent.
        if (payload.size() < 4 || ((static_cast<quint8>(payload[2]) << 8) |
                                   static_cast<quint8>(payload[3])) != payload.size() - 4) {
            entry.insert("accepted", false);
            entry.insert("reason", "data length");
            record(entry);
            socket->abort();
            return;
        }
        const QByteArray data = payload.mid(4);
        entry.insert("arg", static_cast<quint8>(payload[1]));
        entry.insert("data", QString::fromLatin1(data.toHex()));
        if (code == CodeSubscribe)
            sensorId = QString::fromLatin1(data);
        if (code == CodeClient && static_cast<quint8>(payload[1]) == 1)
            routerSet = true;
        if (code == CodeClient && static_cast<quint8>(payload[1]) == 2)
            routerSet = false;
    } else if (payload.size() > 1) {
        entry.insert("data", QString::fromLatin1(payload.mid(1).toHex()));
    }
    if (code == CodeStart)
        measuring = true;
    // Recorded and flushed before the reply goes out, so a client that has its reply finds the
    // entry in the record file.
    record(entry);
    sendReply(socket, replyFor(code, payload), code);
    maybeReportToCloud();
}

QByteArray Sensor::replyFor(quint8 code, const QByteArray&) const
{
    QByteArray text;
    quint8 status = 0;
    if (code == CodeScan) {
        for (const QString& line : o.networks)
            text.append(line.toLatin1()).append("\r\n");
        status = static_cast<quint8>(o.scanStatus);
    } else if (code == CodeVersion) {
        text = o.firmware.toLatin1();
    }
    QByteArray payload;
    payload.append(static_cast<char>(code));
    payload.append(static_cast<char>(status));
    payload.append(static_cast<char>(text.size() >> 8));
    payload.append(static_cast<char>(text.size() & 0xFF));
    payload.append(text);
    return Frame(payload) + '\n';
}

void Sensor::sendReply(QTcpSocket* socket, QByteArray reply, quint8 code)
{
    // The faults build on one another in the order below. An empty set of codes selects each
    // command; closing after the reply does not look at the set.
    const bool faulty = o.faultCodes.isEmpty() || o.faultCodes.contains(code);
    if (faulty && o.noReply)
        return;
    if (faulty && o.noLf)
        reply.chop(1);
    if (faulty && o.shortReply)
        reply = reply.left(4);
    // Byte 5 is the high byte of the data length: 00 05 becomes 7F 05, which claims 32517 bytes.
    // The CRC stays as it was computed before the change. A reply cut to 4 bytes is too short to
    // get here.
    if (faulty && o.garbledReply && reply.size() > 6)
        reply[5] = static_cast<char>(0x7F); // the data length now claims more than is sent
    int splitAt = faulty ? o.splitAt : 0;
    if (faulty && o.splitAfterLine)
        splitAt = static_cast<int>(reply.indexOf('\n')) + 1; // 0 when the text has no line
    const int delay = faulty ? o.delayMs : 0;
    // The client may hang up during a delay or pause, and the socket then deletes itself; the
    // guarded pointer turns null and the lambdas do nothing.
    QPointer<QTcpSocket> s(socket);
    auto finish = [this, s] {
        if (s && o.closeAfterReply)
            s->disconnectFromHost();
    };
    auto sendRest = [s, reply, splitAt, finish] {
        if (s)
            s->write(reply.mid(splitAt));
        finish();
    };
    auto sendFirst = [this, s, reply, splitAt, sendRest] {
        if (!s)
            return;
        // A split point at 0 or at the reply's end leaves nothing for one of the pieces, so the
        // reply goes out whole. The flush hands the first piece to the system before the pause
        // begins.
        if (splitAt > 0 && splitAt < reply.size()) {
            s->write(reply.left(splitAt));
            s->flush();
            QTimer::singleShot(o.splitPauseMs, s, sendRest);
        } else {
            s->write(reply);
            if (o.closeAfterReply)
                s->disconnectFromHost();
        }
    };
    if (delay > 0)
        QTimer::singleShot(delay, socket, sendFirst);
    else
        sendFirst();
}

void Sensor::record(const QJsonObject& entry)
{
    if (!recordFile.isOpen())
        return;
    recordFile.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    recordFile.flush();
}

void Sensor::maybeReportToCloud()
{
    if (reported || !o.cloudControl.isValid() || o.cloudControl.isEmpty() || !(routerSet || o.routerJoined) ||
        !measuring || sensorId.isEmpty())
        return;
    // Set before the request is sent, so commands arriving while it is under way do not start a
    // second one. Nothing clears it, so the report is tried once, whatever the outcome.
    reported = true;
    postToCloud(QStringLiteral("firmware/device"),
                QJsonObject{{"sensorId", sensorId},
                            {"mac", QString::fromLatin1(o.mac.toHex())},
                            {"version", o.firmware}},
                [this](int status) {
                    // The cloud knows only sensors it issued a certificate for; any other gets 404
                    // and is not told online either.
                    if (status == 200)
                        postToCloud(QStringLiteral("sensors/online"),
                                    QJsonObject{{"sensorId", sensorId}, {"online", true}});
                });
}

void Sensor::postToCloud(const QString& endpoint, const QJsonObject& body, std::function<void(int)> then)
{
    QUrl url = o.cloudControl;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u'/' + endpoint);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = http.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply, endpoint, then = std::move(then)] {
        // Without an HTTP response the attribute is missing and reads as 0, which marks a failure
        // below the HTTP level.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        err() << "sensorsim: cloud " << endpoint << " " << status;
        if (status == 0)
            err() << " " << reply->errorString();
        else if (status != 200)
            err() << " " << QString::fromUtf8(reply->readAll().left(200));
        err() << Qt::endl;
        record(QJsonObject{{"cloudReport", endpoint}, {"status", status}});
        reply->deleteLater();
        if (then)
            then(status);
    });
}

} // namespace SensorSim
