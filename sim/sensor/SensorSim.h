#pragma once
#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace SensorSim {

struct Options {
    QByteArray mac; // 6 bytes
    QString firmware = QStringLiteral("1.0.0");
    QStringList networks; // scan records, "index,ssid,rssi"
    int scanStatus = 0;
    QHostAddress listen = QHostAddress::AnyIPv4;
    bool tcp = true;
    quint16 udpPort = 50201;
    quint16 replyPort = 50202;
    quint16 tcpPort = 60201;
    QList<QHostAddress> replyFrom; // empty: the kernel picks the source
    int discoveryDelayMs = 0;
    int answerLimit = -1; // discovery requests answered; -1: all
    bool discoveryLf = false;
    QString recordPath;
    // faults
    int refuseFirst = 0;
    int splitAt = 0;
    bool splitAfterLine = false; // the first piece ends with the first LF of the reply
    int splitPauseMs = 0;
    int delayMs = 0;
    bool noReply = false;
    bool noLf = false;
    bool shortReply = false;
    bool garbledReply = false;
    bool closeAfterReply = false;
    QSet<int> faultCodes;      // empty: the reply faults apply to every command
    QUrl cloudControl;         // the local cloud's control base, <web>/_control
    bool routerJoined = false; // joined its router before any command (WPS): measuring is enough
};

// A sensor on the local protocol: answers discovery datagrams and serves framed commands.
class Sensor : public QObject {
    Q_OBJECT
public:
    explicit Sensor(Options options, QObject* parent = nullptr);
    // Binds every socket; false with a message on standard error when one cannot be bound.
    bool Start();

    static quint8 Crc8(const QByteArray& bytes);
    static QByteArray Frame(const QByteArray& payload);

private:
    void onDatagrams();
    void onConnection();
    void onData(QTcpSocket* socket);
    void handleFrame(QTcpSocket* socket, const QByteArray& frame, int connection);
    QByteArray replyFor(quint8 code, const QByteArray& payload) const;
    void sendReply(QTcpSocket* socket, QByteArray reply, quint8 code);
    void record(const QJsonObject& entry);
    void maybeReportToCloud();
    void postToCloud(const QString& endpoint, const QJsonObject& body, std::function<void(int)> then = {});

    Options o;
    QUdpSocket* discovery = nullptr;
    QList<QUdpSocket*> replySockets;
    QTcpServer* server = nullptr;
    QFile recordFile;
    int connections = 0;
    int frames = 0;
    int answered = 0;
    QString sensorId;
    bool routerSet = false;
    bool measuring = false;
    bool reported = false;
    QNetworkAccessManager http;
};

} // namespace SensorSim
