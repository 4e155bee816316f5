// Frames of the local protocol and the parsers of what a sensor sends back.
#include "QUELM.h"

#include "Uty.h"

#include <QMap>
#include <QRegularExpression>
#include <QtEndian>

namespace Velmora::CS {
namespace {

QByteArray dataCommand(int code, int argument, const QByteArray& data)
{
    QByteArray payload;
    payload.reserve(data.size() + 4);
    payload.append(static_cast<char>(code & 0xFF));
    payload.append(static_cast<char>(argument & 0xFF));
    payload.append(static_cast<char>((data.size() >> 8) & 0xFF));
    payload.append(static_cast<char>(data.size() & 0xFF));
    payload.append(data);
    return QUELM::SetPayloadToCommand(payload);
}

QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

void requireText(const QString& text, const char* name)
{
    if (text.isNull())
        throw ArgumentNullError(std::string(name) + " is missing");
}

// A JSON string value of a compact object; characters outside printable ASCII and those that
// could be read as markup are written as \u escapes.
QString jsonString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '<' && u != '>' &&
                           u != '&' && u != '\'' && u != '+' && u != '`';
        if (plain)
            out.append(c);
        else
            out.append(QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0'));
    }
    out.append(QLatin1Char('"'));
    return out;
}

// Strict base64: the standard alphabet, "=" fill only at the end, a multiple of four characters.
// White space between the characters is allowed, as certificate texts are often wrapped.
QByteArray decodeBase64(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (c.unicode() > 0x7F)
            throw FormatError("certificate text is not valid base64");
        compact.append(static_cast<char>(c.unicode()));
    }
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    if (compact.size() % 4 != 0 || !valid.match(QString::fromLatin1(compact)).hasMatch())
        throw FormatError("certificate text is not valid base64");
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw FormatError("certificate text is not valid base64");
    return *result;
}

quint32 ipv4Of(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    return ok ? v : 0;
}

} // namespace

QByteArray QUELM::ToAscii(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4())
        out.append(cp < 0x80 ? static_cast<char>(cp) : '?');
    return out;
}

QByteArray QUELM::SetPayloadToCommand(const QByteArray& payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    frame.append(static_cast<char>(CMD_HEADER_NORMAL));
    frame.append(static_cast<char>((payload.size() >> 8) & 0xFF));
    frame.append(static_cast<char>(payload.size() & 0xFF));
    frame.append(payload);
    frame.append(static_cast<char>(Uty::GetCrc8(payload)));
    return frame;
}

QByteArray QUELM::GetSendDataFromPayload(const QByteArray& payloadData)
{
    return SetPayloadToCommand(payloadData);
}

QByteArray QUELM::CreatePayload(int command) const
{
    switch (command) {
    case CMD_GET_MAC_ADDRESS_WIFI_INFORMATION:
    case CMD_FACTORY_RESET:
    case CMD_GET_WIFI_SCAN_RESULT:
    case CMD_SET_CLIENT:
    case CMD_GET_FW_VERSION:
        return QByteArray(1, static_cast<char>(command));
    default:
        throw std::invalid_argument("no code-only payload for this command");
    }
}

QByteArray QUELM::TimeUrlSetCmd(const QString& timeUrl, int timeout)
{
    requireText(timeUrl, "timeUrl");
    return dataCommand(CMD_SET_INTERNET_TIME, timeout, ToAscii(timeUrl));
}

QByteArray QUELM::CreateSetCertCmd(const QString& certData, int type)
{
    requireText(certData, "certData");
    return dataCommand(CMD_SET_CERTIFICATE, type, decodeBase64(certData));
}

QByteArray QUELM::IotCmd(const QString& iotEndpoint, const QString& macaddress, int interval)
{
    return dataCommand(CMD_SET_IOT, interval, ToAscii(nonNull(iotEndpoint) + u',' + nonNull(macaddress)));
}

QByteArray QUELM::SubTopicCmd(const QString& userIdAsTopic, int qos)
{
    requireText(userIdAsTopic, "userIdAsTopic");
    return dataCommand(CMD_SET_SUBSCRIBE, qos, ToAscii(userIdAsTopic));
}

QByteArray QUELM::PubTopicCmd(const QString& sensorId, int qos)
{
    const QString id = nonNull(sensorId);
    const QString json =
        QStringLiteral("{\"ZEFRAID\":") + jsonString(id) + QStringLiteral(",\"response\":\"*\"}");
    return dataCommand(CMD_SET_PUBLISH, qos,
                       ToAscii(QStringLiteral("tovrin2w/") + id + QStringLiteral("/%%,") + json));
}

QByteArray QUELM::SetSsidCmd(const QString& ssid, const QString& password, std::uint8_t type)
{
    return dataCommand(CMD_SET_CLIENT, type, ToAscii(nonNull(ssid) + u',' + nonNull(password)));
}

QByteArray QUELM::StartMeasurement(int interval)
{
    QByteArray payload;
    payload.append(static_cast<char>(CMD_START_CONTINUOUS_MEASUREMENT));
    payload.append(static_cast<char>(0x01));
    payload.append(static_cast<char>(interval & 0xFF));
    payload.append(static_cast<char>(0x23));
    return SetPayloadToCommand(payload);
}

QByteArray QUELM::GetMacAddressCmd()
{
    return SetPayloadToCommand(QByteArray(1, static_cast<char>(CMD_GET_MAC_ADDRESS_WIFI_INFORMATION)));
}

// ---- discovery ----

QString QUELM::ConvertMacAddress(const QByteArray& rcvBytes)
{
    if (rcvBytes.size() < 11)
        throw ReplyFormatError("discovery reply too short");
    return QString::fromLatin1(rcvBytes.mid(5, 6).toHex());
}

std::optional<QString> QUELM::ParseDiscoveryReply(const QByteArray& datagram)
{
    if (datagram.size() < 11)
        return std::nullopt;
    const auto* b = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    if (b[0] != CMD_HEADER_NORMAL || b[3] != CMD_GET_MAC_ADDRESS_WIFI_INFORMATION)
        return std::nullopt;
    // What follows the announced frame (the LF that sensors end their replies with) is not read.
    const int length = (b[1] << 8) | b[2];
    if (datagram.size() < length + 4)
        return std::nullopt;
    return ConvertMacAddress(datagram);
}

bool QUELM::BroadcastNetwork::Contains(const QHostAddress& address) const
{
    bool ok = false;
    const quint32 a = address.toIPv4Address(&ok);
    return ok && (a | ~mask) == ipv4Of(broadcast);
}

QList<QUELM::BroadcastNetwork> QUELM::BroadcastNetworksFrom(const QList<InterfaceInfo>& interfaces,
                                                            const QString& routeTable)
{
    // First gateway of each interface, from the kernel's IPv4 routing table (gateway column in
    // the byte order of the address, printed as a host-order number).
    constexpr unsigned RTF_GATEWAY_FLAG = 0x0002;
    QMap<QString, quint32> gateway;
    const QStringList lines = routeTable.split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() < 4)
            continue;
        bool okGw = false, okFlags = false;
        const quint32 raw = f[2].toUInt(&okGw, 16);
        const unsigned flags = f[3].toUInt(&okFlags, 16);
        if (!okGw || !okFlags || !(flags & RTF_GATEWAY_FLAG) || gateway.contains(f[0]))
            continue;
        gateway.insert(f[0], qFromBigEndian(raw));
    }

    QList<BroadcastNetwork> result;
    for (const auto& iface : interfaces) {
        const auto gw = gateway.constFind(iface.name);
        if (gw == gateway.constEnd() || *gw == 0)
            continue;
        if (iface.ipv4.isEmpty())
            continue;
        const auto& [address, netmask] = iface.ipv4.last();
        const quint32 mask = ipv4Of(netmask);
        const quint32 broadcast = ipv4Of(address) | ~mask;
        if ((broadcast >> 16) == ((169u << 8) | 254u))
            continue;
        result.append({QHostAddress(broadcast), mask});
    }
    return result;
}

qsizetype QUELM::ReplyEnd(const QByteArray& received)
{
    if (received.isEmpty())
        return 0;
    if (static_cast<std::uint8_t>(received[0]) == CMD_HEADER_NORMAL) {
        if (received.size() < 3)
            return 0;
        const qsizetype length =
            (static_cast<std::uint8_t>(received[1]) << 8) | static_cast<std::uint8_t>(received[2]);
        const qsizetype frame = 3 + length + 1;
        return received.size() > frame ? frame + 1 : 0;
    }
    const qsizetype lf = received.indexOf('\n');
    return lf < 0 ? 0 : lf + 1;
}

void QUELM::TCPResponse(const QByteArray& data)
{
    if (data.size() < 5)
        throw ReplyFormatError("reply too short");
    if (data.size() > MAX_REPLY_BYTES)
        throw ReplyFormatError("reply too long");
    const QByteArray p = data.mid(3, data.size() - 4);
    const auto code = static_cast<std::uint8_t>(p[0]);
    if (code != CMD_GET_WIFI_SCAN_RESULT && code != CMD_GET_FW_VERSION)
        return;
    // A failed scan carries nothing to read: its status alone decides.
    if (code == CMD_GET_WIFI_SCAN_RESULT) {
        if (p.size() < 2)
            throw ReplyFormatError("scan reply without a status");
        if (static_cast<std::uint8_t>(p[1]) != 0)
            return;
    }
    if (p.size() < 4)
        throw ReplyFormatError("reply without a data length");
    const int length = (static_cast<std::uint8_t>(p[2]) << 8) | static_cast<std::uint8_t>(p[3]);
    if (p.size() < 4 + length)
        throw ReplyFormatError("reply data shorter than its length");
    const QString text = QString::fromLatin1(ToAscii(QString::fromLatin1(p.mid(4, length))));
    if (code == CMD_GET_WIFI_SCAN_RESULT) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        ssidList = GetArraySsid(text.split(lineBreak));
    } else {
        version = text;
    }
}

QStringList QUELM::GetArraySsid(const QStringList& arrayAp)
{
    QStringList result;
    for (const QString& line : arrayAp) {
        const QStringList fields = line.split(u',');
        if (fields.size() > 1 && !fields[1].isEmpty())
            result.append(fields[1]);
    }
    return result;
}

} // namespace Velmora::CS
