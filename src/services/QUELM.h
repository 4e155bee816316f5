#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

class QTcpSocket;

namespace Velmora::CS {

// The action the sensor management list is opened for.
enum class SELECT_ACTION : int {
    ACTION_DELETE_SENSOR = 0,
    ACTION_CHANGE_NAME = 1,
    ACTION_FW_UPDATE = 2,
    ACTION_UNKNOWN = 3,
};

// A text argument that must be present was missing.
class ArgumentNullError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A certificate text that is not valid base64.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sensor reply too short or inconsistent to read.
class ReplyFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// MAC text to sender address, written by the discovery receive thread and read by the caller.
// The first address recorded for a MAC stays.
class ConcurrentMacMap {
public:
    bool TryAdd(const QString& mac, const QHostAddress& address);
    std::optional<QHostAddress> TryGetValue(const QString& mac) const;
    QStringList Keys() const;
    int Count() const;
    void Clear();

private:
    mutable QMutex mutex;
    QMap<QString, QHostAddress> map;
};

// The local protocol of one conversation with one sensor: UDP discovery, framed TCP commands,
// and the builders of every frame.
class QUELM {
public:
    enum class CONNECTION_MODE : int {
        CONNECT_BY_AP_MODE = 0,
        CONNECT_BY_WPS_MODE = 1,
        CONNECT_BY_UNKNOWN = 2,
    };

    static constexpr int PORT_UDP_SEND = 50201;
    static constexpr int PORT_UDP_RECEIVE = 50202;
    static constexpr int PORT_TCP_SEND = 60201;
    static constexpr int TIME_OUT_MSEC = 15000;
    static constexpr int MAX_DETECT_SENSOR_RETRY_COUNT = 8;
    static constexpr int MAX_TCP_RETRY_COUNT = 5;
    static inline const QString SSID_PREFIX = QStringLiteral("ZEFRA_");
    static constexpr int CMD_HEADER_NORMAL = 0xAA;

    static constexpr int CMD_SET_INTERNET_TIME = 0x1A;
    static constexpr std::uint8_t CMD_GET_MAC_ADDRESS_WIFI_INFORMATION = 0x1E;
    static constexpr int CMD_SET_CERTIFICATE = 0x30;
    static constexpr int CMD_SET_IOT = 0x31;
    static constexpr int CMD_SET_SUBSCRIBE = 0x32;
    static constexpr int CMD_SET_PUBLISH = 0x33;
    static constexpr int CMD_START_CONTINUOUS_MEASUREMENT = 0x46;
    static constexpr int CMD_GET_MEASUREMENT_SETTING = 0x48;
    static constexpr int CMD_FACTORY_RESET = 0xA5;
    static constexpr int CMD_GET_WIFI_SCAN_RESULT = 0xC0;
    static constexpr int CMD_SET_CLIENT = 0xC1;
    static constexpr int CMD_GET_FW_VERSION = 0xC4;
    static constexpr int CMD_WIFI_FIRM_UP = 0xC5;
    static constexpr int CMD_SET_NAME = 0xC7;

    // Largest frame the 16-bit length field allows, plus the line feed that ends a reply.
    static constexpr int MAX_REPLY_BYTES = 3 + 0xFFFF + 1 + 1;

    // Values handed to the sensor, from the build configuration.
    static QString INTERNET_TIME_URL();
    static QString IOT_ENDPOINT();
    static QString TLS_STRING_ATS();

    // The certificate data of provisioning; a missing member is std::nullopt.
    struct CertificateData {
        std::optional<QString> sensorId;
        std::optional<QString> certificatePem;
        std::optional<QString> privateKey;
    };

    // A network attached to this host that discovery broadcasts to.
    struct BroadcastNetwork {
        QHostAddress broadcast;
        quint32 mask = 0;
        bool Contains(const QHostAddress& address) const;
        bool operator==(const BroadcastNetwork&) const = default;
    };
    // What the interface enumeration gives for one interface: name and IPv4 address/mask pairs
    // in the platform's order.
    struct InterfaceInfo {
        QString name;
        QList<QPair<QHostAddress, QHostAddress>> ipv4;
    };

    QUELM();
    ~QUELM();
    QUELM(const QUELM&) = delete;
    QUELM& operator=(const QUELM&) = delete;

    // Frame builders; each returns one complete frame.
    static QByteArray TimeUrlSetCmd(const QString& timeUrl, int timeout);
    static QByteArray CreateSetCertCmd(const QString& certData, int type);
    static QByteArray IotCmd(const QString& iotEndpoint, const QString& macaddress, int interval);
    static QByteArray SubTopicCmd(const QString& userIdAsTopic, int qos);
    static QByteArray PubTopicCmd(const QString& sensorId, int qos);
    static QByteArray SetSsidCmd(const QString& ssid, const QString& password, std::uint8_t type);
    static QByteArray StartMeasurement(int interval);
    static QByteArray GetMacAddressCmd();
    QByteArray CreatePayload(int command) const;
    static QByteArray GetSendDataFromPayload(const QByteArray& payloadData);
    static QByteArray SetPayloadToCommand(const QByteArray& payload);
    // Text as the sensor takes it: one byte per character, "?" for anything outside 7-bit ASCII.
    static QByteArray ToAscii(const QString& text);

    // Discovery.
    QCoro::Task<bool> ConfirmConnection(QString targetMacAddress);
    bool UdpInit();
    void UdpStart_receive();
    void UdpReceive();
    static QString ConvertMacAddress(const QByteArray& rcvBytes);
    // The MAC of a discovery reply: 0xAA, code 0x1E, at least the frame its length field
    // announces (bytes after it, such as a closing LF, are ignored), at least 11 bytes.
    static std::optional<QString> ParseDiscoveryReply(const QByteArray& datagram);
    QCoro::Task<> UdpSendMultiAsync(QByteArray sendBytes);
    static QList<QHostAddress> GetBroadCastIPs();
    static QList<BroadcastNetwork> GetBroadcastNetworks();
    static QList<BroadcastNetwork> BroadcastNetworksFrom(const QList<InterfaceInfo>& interfaces,
                                                         const QString& routeTable);
    void UdpSend(const QByteArray& sendBytes);
    static QHostAddress GetBroadCastIP();
    void UdpStop_receive();
    void UdpEnd();

    // Command exchange.
    QCoro::Task<bool> CommTcp(QHostAddress sensorIpAddress, QByteArray sendDataBytes);
    QCoro::Task<bool> CommTcpSetSsid(QHostAddress sensorIpAddress, QByteArray sendDataBytes);
    void TCPResponse(const QByteArray& data);
    // Where a reply received so far ends, 0 while it goes on: a frame ends where its length field
    // says, plus the LF after it (an LF inside its text does not end it); bytes that do not start
    // a frame end at their first LF. The connection closing ends a reply as well.
    static qsizetype ReplyEnd(const QByteArray& received);
    static QStringList GetArraySsid(const QStringList& arrayAp);
    static QCoro::Task<bool> InitializeTovrin2wSensor(QString macAddress, QHostAddress sensorIpAddress,
                                                      CertificateData certResponse);
    // Any record with the members sensorId, certificatePem and privateKey (texts, or optional texts).
    template <class CertResponse>
    requires(!std::is_same_v<CertResponse, CertificateData>) static QCoro::Task<
        bool> InitializeTovrin2wSensor(QString macAddress, QHostAddress sensorIpAddress,
                                       CertResponse certResponse)
    {
        return InitializeTovrin2wSensor(std::move(macAddress), std::move(sensorIpAddress),
                                        CertificateData{optionalText(certResponse.sensorId),
                                                        optionalText(certResponse.certificatePem),
                                                        optionalText(certResponse.privateKey)});
    }
    void EndTcp();

    QHostAddress foundSensorIpAddress;
    QString version = QStringLiteral("");
    std::optional<QStringList> ssidList;
    ConcurrentMacMap macIPDict;

private:
    static std::optional<QString> optionalText(const std::optional<QString>& t) { return t; }
    static std::optional<QString> optionalText(const QString& t)
    {
        return t.isNull() ? std::nullopt : std::optional<QString>(t);
    }
    QCoro::Task<bool> connectAndSend(QHostAddress address, QByteArray frame);
    QCoro::Task<std::optional<QByteArray>> readReply();
    void closeTcp();

    int udpForSend = -1;
    int udpForReceive = -1;
    int wakeReceive = -1;
    std::thread rcvThread;
    bool rcvThreadCreated = false;
    std::atomic<bool> stopReceive{false};
    QList<BroadcastNetwork> receiveNetworks; // grows with every subnet broadcast to
    QMutex networksMutex;
    std::unique_ptr<QTcpSocket> tcpForSend;
    QByteArray ms;
};

} // namespace Velmora::CS
